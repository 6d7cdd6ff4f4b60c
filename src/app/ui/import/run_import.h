#pragma once

// The one entry of a supplier document's import: ask for the file (or take the dropped one),
// parse it, review it and post it as one stock receipt.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/importer/read/reader_child.h"
#include "app/importer/read/readers.h"
#include "app/importer/records.h"
#include "app/stock/stock.h"
#include "app/model/settings.h"

class QWidget;

namespace malvek {
class Storage;
}

namespace malvek::ui {

struct Asker;

// The posting result after a posted receipt; no value after a cancel (of the file, of its reading
// or of the review), a refused document or a review closed without posting. `settings` gives only
// the start folder (import_dir); an empty `path` asks for the file. The asker answers the message
// boxes (real ones when none is given). `started` is a reading child started ahead for this import
// (while a dropped file was dragged); without one the import starts its own at once.
std::optional<PostingResult> run_import(QWidget* parent, Storage& storage, const Settings& settings,
                                        const QString& path = QString(), Asker* asker = nullptr,
                                        std::unique_ptr<ReadingChild> started = nullptr);

// The open-file question, replaceable by tests: the chosen file, or empty text when cancelled.
using OpenFileFn =
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& filter)>;
// An empty function brings back Qt's file dialog.
void set_open_file_fn(OpenFileFn fn);

// The recognition of what the reader gave, replaceable by tests; it runs on a worker. An empty
// function brings back parse_content.
using RecogniseFn = std::function<ParsedDoc(const DocContent& content, const QString& path)>;
void set_recognise_fn(RecogniseFn fn);

}  // namespace malvek::ui

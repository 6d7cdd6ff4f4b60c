#pragma once

// Reading a supplier's file in a child process of the program, held to limits of memory and time:
// whatever a crafted or broken file does to a reader, the process that holds the open order goes
// on. The child is malvek_reader, beside the program (src/reader_main.cpp): started with
// READER_MODE, it reads the file named on its standard input and writes one frame (reader_frame.h)
// to its standard output. Only it links the readers' libraries, so the program starts without them.

#include <QFuture>
#include <QString>

#include <memory>

#include "app/importer/read/readers.h"

class QProcess;

namespace malvek {

// How long a child may read before it is stopped (so that an import ends within 20 s, its start
// and the parse included), and what it may take.
inline constexpr int READ_DEADLINE_MS = 19000;
inline constexpr long long READ_ADDRESS_SPACE = 1LL << 30;
inline constexpr int READ_CPU_SECONDS = 20;
// The heap a child started ahead takes from the system while it waits: what a few thousand lines
// of a workbook come to.
inline constexpr long long READ_HEAP_AHEAD = 32LL << 20;

// The reading child's one command-line argument.
inline constexpr const char* READER_MODE = "--read-supplier-file";

// The reader that serves this process's reads; empty (the default) for malvek_reader beside this
// process's executable.
void set_reader_program(const QString& path);

// A reading child started ahead of the file it is to read, so that the time the program takes to
// start passes while the user chooses the file. It reads one file; unused, it is ended.
class ReadingChild {
public:
    ReadingChild();
    ~ReadingChild();
    ReadingChild(const ReadingChild&) = delete;
    ReadingChild& operator=(const ReadingChild&) = delete;

    // Reads the file, blocking. The child's own refusals come as it raised them, causes attached;
    // a child that crashes, is ended by a limit or hands back no whole frame gives the refusal
    // unreadable_file_text(), one that overruns `deadline_ms` (counted from when it is given the
    // file) slow_file_text(). One that has gone meanwhile is started anew.
    DocContent read(const QString& path, int deadline_ms = READ_DEADLINE_MS);
    // The same, returning at once: the future ends, with what read() would give or raise, from
    // this thread's event loop once the child's finished signal (or the deadline's timer) has come.
    // A child that has to be started anew is given the file once it runs, from the event loop; the
    // deadline counts from this call, its start included.
    QFuture<DocContent> start(const QString& path, int deadline_ms = READ_DEADLINE_MS);
    // Ends the child at once; what start() gave then ends cancelled.
    void stop();

private:
    struct Reading;
    // Gives a running child the file.
    void hand_file(const QString& path, int deadline_ms);
    // What the child that has ended handed back, or its refusal raised.
    DocContent collect();
    // Ends start()'s reading: with what the child gave, or cancelled.
    void end_reading();
    void stop_reading();

    std::unique_ptr<QProcess> process_;
    std::unique_ptr<Reading> reading_;
};

// Reads the file in a child started for it, as ReadingChild::read does.
DocContent read_in_child(const QString& path, int deadline_ms = READ_DEADLINE_MS);

}  // namespace malvek

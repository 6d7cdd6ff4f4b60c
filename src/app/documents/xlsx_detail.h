#pragma once

// What the two XLSX writers share, and the streamed writer's pieces.

#include <QString>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/documents/xlsx.h"

namespace malvek::xlsx::detail {

// The absolute target of a save; a folder in its place raises PermissionError.
QString target_of(const QString& path);

// A number in its shortest text that reads back to the same double, in the C locale's form.
void add_number(std::string& out, double v);

// For each sheet of a package, in order, its number cells' exact texts by reference ("F12").
using ExactNumbers = std::vector<std::unordered_map<std::string, std::string>>;
// Gives each listed number cell of the package at `path` its exact text where its writer wrote
// another (libxlsxwriter writes sixteen digits: 8539.290000000001 for 8539.29). The package is
// written anew beside `path` and put in its place only when a text changed. False when the
// package could not be read or the new one written (nothing then changes at `path`).
bool put_exact_numbers(const QString& path, const ExactNumbers& numbers);

// Text for element content or an attribute; control characters other than tab and line feed are
// written as the "_xHHHH_" escapes spreadsheet programs read back.
void add_escaped(std::string& out, const char* s, size_t n);
void add_escaped(std::string& out, const QString& text);

// The styles part of a streamed workbook, built from the looks the cells use; index 0 is the
// default look.
class Styles {
public:
    Styles();
    // The cell style of a look written in column `col`.
    int index(const Look& look, int col);
    std::string xml() const;

private:
    struct Recent {
        Look look;
        int index = 0;
    };
    static void list(std::string& out, const char* name, const std::vector<std::string>& items);
    static int id_in(std::vector<std::string>& items, std::unordered_map<std::string, int>& ids, std::string item);
    int font_id(const Font& f);
    int fill_id(const Fill& f);
    int border_id(const Border& b);
    // Every code is declared, the built-in ones too, as the library-written books have them.
    int format_id(const QString& code);
    std::string xf_of(const Look& look);

    std::vector<std::string> fonts_, fills_, borders_, xfs_;
    std::unordered_map<std::string, int> font_ids_, fill_ids_, border_ids_, xf_ids_;
    std::map<QString, int> numfmts_;
    std::vector<Recent> recent_;
};

}  // namespace malvek::xlsx::detail

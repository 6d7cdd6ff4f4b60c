#pragma once

// Reading words as text: grouped into lines by their height on the page, each line left to right.

#include <QString>

#include <vector>

#include "app/importer/read/pdf/layout.h"

namespace malvek::pdf {

using WordLine = std::vector<const Word*>;

// The words' lines, top to bottom, each read left to right.
std::vector<WordLine> text_lines(std::vector<const Word*> words);

// One line's words, a space between two that stand apart.
QString line_text(const WordLine& line);

// The words' lines joined by "\n"; the empty text for no words.
QString block_text(std::vector<const Word*> words);

}  // namespace malvek::pdf

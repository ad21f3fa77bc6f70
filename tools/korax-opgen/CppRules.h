// How C++ reads what the generator writes into the generated code: the names (identifiers,
// keywords, reserved identifiers, macros), the text of string literals and comments, and the
// numbers. These rules read neither the definitions nor the vocabulary.
#pragma once

#include <string>

namespace opgen {

// Whether `word` is a keyword of C++20 (alternative tokens such as `and` included).
bool isCppKeyword(const std::string &word);
// The C++ enumerant of an enumeration keyword: the keyword, with '_' appended to a C++ keyword.
std::string enumerantOf(const std::string &keyword);

// Why `name`, written as an identifier into the generated C++, would not be read as the name it
// is: not an identifier, a C++ keyword, a reserved identifier, a name a header may define as a
// macro. "" when it would. Every name of the definitions and the rows goes through it: class,
// value and attribute names, enumerations and their enumerants.
std::string identifierProblem(const std::string &name);

// Why C++ would not read `text` as written in a string literal or a comment: a carriage return
// ends the line, and a trigraph is an error under -Wtrigraphs. "" when it would.
std::string unsafeText(const std::string &text);

// Whether C++ reads a number of a definition, written into the generated code as it stands, as
// octal: a leading zero followed by a digit (`010` is 8). The definitions refuse such numbers.
bool writtenAsOctal(const std::string &number);

} // namespace opgen

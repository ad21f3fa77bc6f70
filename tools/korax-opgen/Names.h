// The names and numbers a definition gives the generated C++. Class names, value and attribute
// names and the accessors made from them, builder parameters and the numbers written into the
// code are checked here, so that every class `check` accepts compiles as `family` writes it.
#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace opgen {

class Diagnostics;
struct Vocabulary;

// Whether `word` is a keyword of C++20 (alternative tokens such as `and` included).
bool isCppKeyword(const std::string &word);
// The C++ enumerant of an enumeration keyword: the keyword, with '_' appended to a C++ keyword.
std::string enumerantOf(const std::string &keyword);

// Why `name`, written as an identifier into the generated C++, would not be read as the name it
// is: not an identifier, a C++ keyword, a reserved identifier, a name a header may define as a
// macro. "" when it would. Every name of the definitions and the rows goes through it: class,
// value and attribute names, enumerations and their enumerants.
std::string identifierProblem(const std::string &name);

// Which of the dialect's hand-written sources see a name declared in namespace vyra::KORAX: the
// sources that include the operation classes see a class, every source an enumeration.
enum class SeenBy { ClassSources, AllSources };
// Why a name declared in namespace vyra::KORAX would not compile or would hide a name there: the
// identifier's problems above, a name of the runtime, a name that the dialect's sources which
// see it declare or use unqualified. "" when it is fine.
std::string namespaceNameProblem(const std::string &name, SeenBy seen);
// Why a name declared in namespace vyra::KORAX would clash with a name the code written from the
// rows gives: an enumeration of `vocab`, its attribute class, storage or conversions and, for a
// name of an enumeration (which every source sees), its case table, the constraint tables and
// the helpers that the families' descriptors write. "" when it does not.
std::string vocabularyNameProblem(const std::string &name, const Vocabulary &vocab,
                                  bool forEnumeration);

// Why C++ would not read `text` as written in a string literal or a comment: a carriage return
// ends the line, and a trigraph is an error under -Wtrigraphs. "" when it would.
std::string unsafeText(const std::string &text);

// The names of one operation: its class name against C++, the runtime and the vocabulary; its
// values' and attributes' names and the members made from them against each other and against
// the members of the class's bases; its builders' parameters; the numbers its defaults and
// implied types write. Reports each refusal; false when there is one.
bool checkOpNames(const Op &op, const Vocabulary &vocab, Diagnostics &diags);
// The names that the classes of one family write side by side in namespace vyra::KORAX: a class
// named like another class's adaptor, adaptor base or descriptor, two classes' descriptor tables
// of one name, or one of these named like an enumeration of `vocab` or its classes' names.
bool checkFamilyNames(const Family &family, const Vocabulary &vocab, Diagnostics &diags);
// The same for classes of different families, which meet in the dialect: a class named like
// another family's class's adaptor or adaptor base.
bool checkAdaptorNames(const std::vector<Family> &families, Diagnostics &diags);

// Whether C++ reads a number of a definition, written into the generated code as it stands, as
// octal: a leading zero followed by a digit (`010` is 8). The definitions refuse such numbers.
bool writtenAsOctal(const std::string &number);

// The names of an operation's descriptor tables (`CLASS_fields`, `CLASS_default_NAME`, ...), as
// the descriptor's writer names them beside the class in namespace vyra::KORAX; a test holds
// the two in step.
std::vector<std::string> descriptorTableNames(const Op &op);

// The family's description (the comment lines the file opens with), which its public header
// writes as C++ comments: no line may continue its comment onto the next or end it early.
bool checkDescription(const std::string &text, const std::string &path, Diagnostics &diags);

} // namespace opgen

// The types of builder parameters: what the language takes, each refusal beside an accepted
// neighbour, and the accepted ones compiled as the generated code declares them beside the
// generated builds.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "BuilderTypes.h"
#include "ClassMembers.h"
#include "EmitDecls.h"
#include "EmitFamily.h"
#include "EmitMembers.h"
#include "EmitSupport.h"
#include "OpGenSupport.h"
#include "Parser.h"
#include "Vocabulary.h"
#include "VocabularyEmitter.h"

namespace {

using namespace opgen;

// A class whose generated builds take (vyra::Type r, vyra::Value a, vyra::IntegerAttr n,
// MFMAPermBAttr p), the same with (unsigned n, MFMAPermB p), both with a vyra::TypeRange in
// place of r, (vyra::TypeRange, vyra::ValueRange, zelk::ArrayRef<vyra::NamedAttribute>) and the
// properties record's; its `builder` statements stand from line 7.
std::string op(const std::string &name, const std::vector<std::string> &builders) {
  std::string text = "op " + name + " \"korax." + name + "\" {\n" +
                     "  result r : type any\n  operand a : type any\n"
                     "  attr n : i32 required constraint i32\n"
                     "  attr p : enum MFMAPermB required constraint MFMAPermB\n";
  for (const std::string &b : builders)
    text += "  builder (" + b + ")\n";
  return text + "  format $a dict : type($a) -> type($r)\n}\n";
}

const std::string kCannot = "has a type that builders cannot take: ";
const std::string kList =
    "write a fundamental type, an enumeration of the vocabulary or its attribute class (E, "
    "EAttr), vyra::{Value, ValueRange, Type, TypeRange, Attribute, NamedAttribute, Location, "
    "IntegerAttr, BoolAttr, FloatAttr, StringAttr, ArrayAttr, DictionaryAttr, TypeAttr, "
    "UnitAttr, IntegerType, FloatType, VectorType}, vyra::ZELK::{ConstantRangeAttr, "
    "ZELKPointerType, ZELKStructType}, zelk::{StringRef, APInt} or zelk::ArrayRef<T> of these, "
    "with 'const', '*' and a last '&'";
const std::string kLanguage = kCannot + kList;
const std::string kAgain = ") have the types of a build that the class already has";

// `depth` zelk::ArrayRef around int.
std::string nested(unsigned depth) {
  std::string t = "int";
  for (unsigned i = 0; i < depth; ++i)
    t = "zelk::ArrayRef<" + t + ">";
  return t;
}

struct Case {
  std::vector<std::string> builders;
  std::string refusal; // the one diagnostic, after "defs.ops:LINE:3: error: 'P': ", or ""
  unsigned line = 7;
};

// Each refusal, then its accepted neighbour.
const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      // A call cannot choose between T and const T &: a builder repeats a generated form, or
      // an earlier builder, when their types are the same with a `&` and then a top-level
      // `const` dropped.
      {{"const vyra::Type &t, vyra::Value a, unsigned n, MFMAPermB p"},
       "the builder's parameters (const vyra::Type &t, vyra::Value a, unsigned n, MFMAPermB p" +
           kAgain},
      {{"vyra::Value a, const vyra::Type &t"}, ""},
      {{"vyra::Type r, const vyra::Value &a, const unsigned &n, MFMAPermB p"},
       "the builder's parameters (vyra::Type r, const vyra::Value &a, const unsigned &n, "
       "MFMAPermB p" +
           kAgain},
      {{"vyra::Type r, const vyra::Value &a, const int &n, MFMAPermB p"}, ""},
      {{"::vyra::Type const r, vyra :: Value a, unsigned int n, vyra::KORAX::MFMAPermB &p"},
       "the builder's parameters (::vyra::Type const r, vyra :: Value a, unsigned int n, "
       "vyra::KORAX::MFMAPermB &p" +
           kAgain},
      {{"vyra::Type r, vyra::Value a, unsigned long n, MFMAPermB p"}, ""},
      {{"vyra::Type r, vyra::Value a, vyra::IntegerAttr n, ::vyra::KORAX::MFMAPermBAttr p"},
       "the builder's parameters (vyra::Type r, vyra::Value a, vyra::IntegerAttr n, "
       "::vyra::KORAX::MFMAPermBAttr p" +
           kAgain},
      {{"vyra::Type r, vyra::Value a, vyra::IntegerAttr n, MFMAPermB p"}, ""},
      {{"vyra::TypeRange t, vyra::ValueRange v, const zelk::ArrayRef<vyra::NamedAttribute> &l"},
       "the builder's parameters (vyra::TypeRange t, vyra::ValueRange v, const "
       "zelk::ArrayRef<vyra::NamedAttribute> &l" +
           kAgain},
      {{"vyra::TypeRange t, vyra::ValueRange v, vyra::DictionaryAttr d, "
        "zelk::ArrayRef<vyra::NamedAttribute> l"},
       ""},
      {{"int a", "const int &b"}, "the builder's parameters (const int &b" + kAgain, 8},
      {{"int a", "int *b"}, ""},
      {{"vyra::Type *t", "vyra::Type *const &u"},
       "the builder's parameters (vyra::Type *const &u" + kAgain,
       8},
      {{"vyra::Type *t", "const vyra::Type *u", "vyra::Type **v"}, ""},
      // A parameter named as a type of the list; a namespace's name hides nothing before `::`.
      {{"vyra::Type Value, vyra::Value v"},
       "builder parameter 'Value' is the name of the type 'vyra::Value'"},
      {{"vyra::Type value, vyra::Value v"}, ""},
      {{"int MFMAPermBAttr"},
       "builder parameter 'MFMAPermBAttr' is the name of the type 'vyra::KORAX::MFMAPermBAttr'"},
      {{"int ArrayRef"}, "builder parameter 'ArrayRef' is the name of the type 'zelk::ArrayRef'"},
      {{"vyra::Type vyra, zelk::ArrayRef<vyra::Value> zelk, int KORAX, int ZELK, int std, "
        "int opmodel"},
       ""},
      {{"int korax, int types"}, ""},
      // Names outside the list: another library's, the platform's others, the class's record,
      // names that are no type, and the list's names written in another way.
      {{"std::vector<int> v"}, "builder parameter 'std::vector<int> v' " + kLanguage},
      {{"::uint n"}, "builder parameter '::uint n' " + kLanguage},
      {{"foo::uint32_t n"}, "builder parameter 'foo::uint32_t n' " + kLanguage},
      // The standard's typedefs, from std or the global namespace: why first, then the list.
      {{"uint32_t n"},
       "builder parameter 'uint32_t n' " + kCannot +
           "a typedef such as 'uint32_t' is not taken, but the fundamental type it stands for, "
           "'unsigned', is; " +
           kList},
      {{"std::uint_least32_t n"},
       "builder parameter 'std::uint_least32_t n' " + kCannot +
           "a typedef such as 'std::uint_least32_t' is not taken, but the fundamental type it "
           "stands for, 'unsigned', is; " +
           kList},
      {{"const ::std::int8_t &n"},
       "builder parameter 'const ::std::int8_t &n' " + kCannot +
           "a typedef such as 'std::int8_t' is not taken, but the fundamental type it stands "
           "for, 'signed char', is; " +
           kList},
      {{"zelk::ArrayRef<::uint16_t> v"},
       "builder parameter 'zelk::ArrayRef<::uint16_t> v' " + kCannot +
           "a typedef such as 'uint16_t' is not taken, but the fundamental type it stands for, "
           "'unsigned short', is; " +
           kList},
      {{"zelk::ArrayRef<int> v, unsigned short n"}, ""},
      {{"const Properties &p"}, "builder parameter 'const Properties &p' " + kLanguage},
      {{"vyra::EmptyProperties p"}, "builder parameter 'vyra::EmptyProperties p' " + kLanguage},
      {{"detail::KORAXTargetAttrStorage *s"},
       "builder parameter 'detail::KORAXTargetAttrStorage *s' " + kLanguage},
      {{"KORAXDialect *d"}, "builder parameter 'KORAXDialect *d' " + kLanguage},
      {{"vyra::cast c"}, "builder parameter 'vyra::cast c' " + kLanguage},
      {{"vyra::Operation *o"}, "builder parameter 'vyra::Operation *o' " + kLanguage},
      {{"Type t"}, "builder parameter 'Type t' " + kLanguage},
      {{"::MFMAPermB m"}, "builder parameter '::MFMAPermB m' " + kLanguage},
      {{"vyra::KORAX::MFMAPermBAttr *s, vyra::Attribute x, zelk::StringRef s2, MFMAPermB m"}, ""},
      // Templates: the list's, with one argument of the language, neither a reference nor
      // const itself; arguments only for a template.
      {{"zelk::ArrayRef<int, int> v"},
       "builder parameter 'zelk::ArrayRef<int, int> v' " + kLanguage},
      {{"zelk::ArrayRef v"}, "builder parameter 'zelk::ArrayRef v' " + kLanguage},
      {{"vyra::Value<int> v"}, "builder parameter 'vyra::Value<int> v' " + kLanguage},
      {{"zelk::ArrayRef<int &> v"}, "builder parameter 'zelk::ArrayRef<int &> v' " + kLanguage},
      {{"zelk::ArrayRef<const int> v"},
       "builder parameter 'zelk::ArrayRef<const int> v' " + kLanguage},
      {{"zelk::ArrayRef<int *const> v"},
       "builder parameter 'zelk::ArrayRef<int *const> v' " + kLanguage},
      {{"zelk::ArrayRef<std::vector<int>> v"},
       "builder parameter 'zelk::ArrayRef<std::vector<int>> v' " + kLanguage},
      {{nested(33) + " v"},
       "builder parameter '" + quotedText(nested(33) + " v") + "' " + kLanguage},
      {{"zelk::ArrayRef<const int *> v, zelk::ArrayRef<zelk::ArrayRef<vyra::Value>> w, " +
        nested(32) + " x"},
       ""},
      // Marks: `const` once, `*`, one `&` at the end; no `volatile`, tags or rvalue references.
      {{"volatile vyra::Type t"}, "builder parameter 'volatile vyra::Type t' " + kLanguage},
      {{"enum vyra::Type t"}, "builder parameter 'enum vyra::Type t' " + kLanguage},
      {{"class MFMAPermB p"}, "builder parameter 'class MFMAPermB p' " + kLanguage},
      {{"vyra::Type &&t"}, "builder parameter 'vyra::Type &&t' " + kLanguage},
      {{"vyra::Type &*t"}, "builder parameter 'vyra::Type &*t' " + kLanguage},
      {{"const vyra::Type const t"}, "builder parameter 'const vyra::Type const t' " + kLanguage},
      {{"vyra::Type &t"}, ""},
      {{"void v"}, "builder parameter 'void v' " + kLanguage},
      {{"const void &v"}, "builder parameter 'const void &v' " + kLanguage},
      {{"const void *v, void **w"}, ""},
      {{"short long n"}, "builder parameter 'short long n' " + kLanguage},
      {{"int int n"}, "builder parameter 'int int n' " + kLanguage},
      {{"long long n, unsigned char c, signed char s, char d, long double x, bool b"}, ""},
      // A type alone, whose last word would be read as the parameter's name.
      {{"vyra::Type"}, "builder parameter 'vyra::Type' has no name: give it one after its type"},
      {{"const MFMAPermB"},
       "builder parameter 'const MFMAPermB' has no name: give it one after its type"},
      {{"unsigned int"},
       "builder parameter 'unsigned int' has no name: give it one after its type"},
      {{"vyra::Location l, zelk::ArrayRef<vyra::Value> values, int n"}, ""},
      // No parameters: a build of the builder and the state alone, which this class has not.
      {{""}, ""},
  };
  return all;
}

TEST(BuilderTypeTest, EachRefusalBesideAnAcceptedNeighbour) {
  for (const Case &c : cases()) {
    std::string expected = c.refusal.empty() ? ""
                                             : "defs.ops:" + std::to_string(c.line) +
                                                   ":3: error: 'P': " + c.refusal + "\n";
    EXPECT_EQ(diagnose("family T\n" + op("P", c.builders)), expected) << c.builders[0];
  }
}

// The typedefs whose type differs between data models say the one they stand for where the
// generator is built, which builds the generated code too: here those of 64-bit Linux.
TEST(BuilderTypeTest, ATypedefSaysTheTypeItStandsForHere) {
  if (!std::is_same_v<std::size_t, unsigned long> || !std::is_same_v<std::int64_t, long> ||
      !std::is_same_v<std::ptrdiff_t, long>)
    GTEST_SKIP() << "the expected texts are those of a 64-bit long";
  struct Case {
    std::string type, typedefName, fundamental;
  };
  const Case cases[] = {
      {"std::size_t", "std::size_t", "unsigned long"},
      {"const int64_t *", "int64_t", "long"},
      {"std::ptrdiff_t", "std::ptrdiff_t", "long"},
  };
  for (const Case &c : cases) {
    std::string form;
    EXPECT_EQ(readBuilderType(c.type, dialectRows(), form),
              kCannot + "a typedef such as '" + c.typedefName +
                  "' is not taken, but the fundamental type it stands for, '" + c.fundamental +
                  "', is; " + kList)
        << c.type;
  }
}

// The classes of the generated code take every type of the language: the builds they generate
// read in it, so that a builder is compared with them (the properties record's, which no
// builder may take, aside).
TEST(BuilderTypeTest, TheGeneratedBuildsTakeTypesOfTheLanguage) {
  Family f;
  ASSERT_EQ(readDefinitions("family T\nop P \"korax.p\" {\n  result r : type any\n"
                            "  operand a : type any\n"
                            "  attr i : i32 required constraint i32\n"
                            "  attr s : i16 required constraint i16\n"
                            "  attr b : i1 required constraint i1\n"
                            "  attr e : enum MFMAPermB required constraint MFMAPermB\n"
                            "  attr l : array optional constraint dicts\n"
                            "  attr g : range optional constraint range\n"
                            "  attr u : untyped required constraint policy\n"
                            "  format $a dict : type($a) -> type($r)\n}\n",
                            f),
            "");
  unsigned read = 0;
  for (const Member &m : builderMembers(f.ops.at(0)))
    for (size_t i = 2; m.name == "build" && i < m.params.size(); ++i) {
      const Param &p = m.params[i];
      std::string form;
      if (p.type != "const Properties &") {
        EXPECT_EQ(readBuilderType(p.type, dialectRows(), form), "") << p.type;
        ++read;
      }
    }
  EXPECT_GT(read, 30u);
}

// Every accepted neighbour compiles, beside the generated builds, as the generated code declares
// it: one family of a class for each, and a class whose builder takes every name of the list.
class BuilderCompileTest : public DirectoryTest {};

TEST_F(BuilderCompileTest, TheAcceptedBuildersCompile) {
  std::string text = "family Accepted\n";
  unsigned n = 0;
  for (const Case &c : cases())
    if (c.refusal.empty())
      text += op("P" + std::to_string(n++), c.builders);
  std::string every;
  for (const BuilderTypeName &t : platformBuilderTypes())
    every += (every.empty() ? "" : ", ") + std::string(t.isTemplate ? "const " : "::") + t.name +
             (t.isTemplate ? "<vyra::Value> &" : " ") + "p" + std::to_string(n++);
  for (const EnumRow &e : dialectRows().enums) {
    every += ", " + e.name + " p" + std::to_string(n++);
    every += ", const vyra::KORAX::" + e.name + "Attr *p" + std::to_string(n++);
  }
  text += op("Every", {every});
  Family f;
  ASSERT_EQ(readDefinitions(text, f), "");
  std::filesystem::create_directories(dir_ / "korax");
  for (const auto &[file, code] : emitVocabulary(dialectRows()))
    write((isPublicVocabularyFile(file) ? "korax/" : "") + file, code);
  write("korax/AcceptedOps.h", emitPublicHeader(f));
  write("korax/AcceptedOps.h.inc", emitDeclarations(f));
  std::string source = write("AcceptedOps.cpp", emitFamilySource(f));
  write("AcceptedOps.cpp.inc", emitDefinitions(f));
  const std::string root = KORAX_SOURCE_DIR;
  std::string cmd = std::string("'") + KORAX_CXX_COMPILER +
                    "' -std=c++20 -fsyntax-only -Wall -Wextra -Werror -fno-exceptions -fno-rtti";
  for (const std::string &dir : {dir_.string(), root + "/include", root + "/lib",
                                 root + "/platform/support/include", root + "/platform/ir/include",
                                 root + "/platform/zelk/include", root + "/platform/gpu/include"})
    cmd += " -I'" + dir + "'";
  std::string log = (dir_ / "compile.log").string();
  cmd += " '" + source + "' > '" + log + "' 2>&1";
  int status = std::system(cmd.c_str());
  std::stringstream out;
  out << std::ifstream(log).rdbuf();
  EXPECT_EQ(status, 0) << cmd << "\n" << out.str();
}

} // namespace

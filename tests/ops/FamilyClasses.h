// A family's own operations, as its generated header declares them: a family's test counts
// these, whatever other families the dialect holds, and says which names differ from what it
// expects.
#pragma once

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "vyra/IR/OperationSupport.h"
#include "vyra/IR/VYRAContext.h"

namespace korax_test {

// What is wrong with the family `family` against `expected`, the names of its operations in any
// order: the names its generated header in `dir` declares (each class's section there opens with
// `// CLASS: "NAME"`) that `expected` lacks, the expected ones it does not declare, and the
// declared ones that `ctx` has not registered, a line each; empty when nothing is.
inline std::string familyMismatch(vyra::VYRAContext &ctx, const std::string &family,
                                  const std::vector<std::string> &expected,
                                  const std::string &dir = KORAX_GENERATED_HEADERS) {
  std::string path = dir + "/" + family + "Ops.h.inc";
  std::ifstream in(path);
  if (!in)
    return "cannot read " + path;
  static const std::regex opens(R"re(// \w+: "([^"]+)")re");
  std::vector<std::string> declared, unregistered;
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, opens)) {
      declared.push_back(m[1]);
      if (!vyra::RegisteredOperationName::lookup(m[1].str(), &ctx))
        unregistered.push_back(m[1]);
    }

  std::string text;
  auto report = [&](const char *what, const std::vector<std::string> &names) {
    if (names.empty())
      return;
    text += what;
    for (const std::string &name : names)
      text += (&name == &names[0] ? ": " : ", ") + name;
    text += "\n";
  };
  auto notIn = [](const std::vector<std::string> &names, const std::vector<std::string> &in) {
    std::vector<std::string> out;
    for (const std::string &name : names)
      if (std::find(in.begin(), in.end(), name) == in.end())
        out.push_back(name);
    return out;
  };
  report("declared by the family, not expected", notIn(declared, expected));
  report("expected, not declared by the family", notIn(expected, declared));
  report("declared by the family, not registered", unregistered);
  return text;
}

} // namespace korax_test

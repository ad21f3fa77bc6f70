// Shape uses: the shapes a file defines, the bounds on what their uses may cost, and the reading
// of a use, its arguments bound to the shape's parameters and substituted into its body.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "Lexer.h"
#include "Model.h"

namespace opgen {

struct Vocabulary;

struct Shape {
  std::string name;
  std::vector<std::string> params;
  std::string body;
  SourceLoc bodyLoc;
  SourceLoc nameLoc;
};

// The bounds on what all the shape uses of one file may cost. In bytes: the text they read,
// counted once per use, the messages reported while reading it, each of which repeats the
// notes of the uses it came through, and the notes that statements keep for later checks. In
// tokens: those of the text read, each of which may become an element of the operation. A few
// small shapes that use each other several times over would otherwise expand to gigabytes.
constexpr size_t kShapeExpansionBound = 2u << 20;
constexpr size_t kShapeTokenBound = 1u << 17;

// The shapes a file can use by name, and what their uses have cost so far.
struct ShapeMap : std::map<std::string, Shape> {
  size_t spent = 0;           // bytes
  size_t tokens = 0;          // of the text read
  size_t messagesCounted = 0; // the length of the messages when `spent` last took them in
  bool exhausted = false;     // a use crossed the bound: the file's further uses are not read
  bool unwinding = false;     // a use nested too deeply: the rest of its outermost use is not read

  // Takes in the messages reported since the last count; whether the bound still holds.
  bool withinBound(const Diagnostics &diags) {
    spent += diags.text().size() - messagesCounted;
    messagesCounted = diags.text().size();
    return spent <= kShapeExpansionBound;
  }
};

// Reads the body of shape `shapeName`, its arguments bound, into `op`.
bool instantiate(const std::string &shapeName, const PlacedText &argsRaw, const SourceLoc &useLoc,
                 Op &op, ShapeMap &shapes, const Vocabulary &vocab, Diagnostics &diags,
                 unsigned depth);

} // namespace opgen

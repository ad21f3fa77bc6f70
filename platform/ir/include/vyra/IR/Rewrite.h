// The small pieces of folding and rewriting that op models name. No dialect here folds or adds
// patterns; these carry the results of such hooks.
#pragma once

#include <vector>

#include "vyra/IR/Value.h"

namespace vyra {

// The result of folding one value: an attribute (a constant) or an existing value.
class OpFoldResult {
public:
  OpFoldResult() = default;
  OpFoldResult(Attribute a) : attr_(a) {}
  OpFoldResult(Value v) : value_(v) {}
  Attribute getAttribute() const { return attr_; }
  Value getValue() const { return value_; }
  explicit operator bool() const { return attr_ || value_; }

private:
  Attribute attr_;
  Value value_;
};

// A rewrite pattern: a named rule; concrete patterns derive from it.
class RewritePattern {
public:
  virtual ~RewritePattern() = default;
};

// A set of rewrite patterns collected from op classes and dialects.
class RewritePatternSet {
public:
  explicit RewritePatternSet(VYRAContext *ctx) : ctx_(ctx) {}
  VYRAContext *getContext() const { return ctx_; }
  void add(std::unique_ptr<RewritePattern> p) { patterns_.push_back(std::move(p)); }
  size_t size() const { return patterns_.size(); }

private:
  VYRAContext *ctx_;
  std::vector<std::unique_ptr<RewritePattern>> patterns_;
};

} // namespace vyra

// The target attribute: storage, checks, flag queries and text form.

#include "korax/KORAXTargetAttr.h"

#include "vyra/IR/BuiltinDialect.h"

namespace vyra::KORAX {

//===----------------------------------------------------------------------===//
// Storage
//===----------------------------------------------------------------------===//

namespace detail {

// All seven parts of the key are mixed in, in the order O, triple, chip, features, abi, flags,
// link. construct reads the tuple by the same positions, so a parameter added or moved in the key
// has to change in both functions.
size_t KORAXTargetAttrStorage::hashKey(const KeyTy &key) {
  return zelk::hash_combine(std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key),
                            std::get<4>(key), std::get<5>(key), std::get<6>(key));
}

KORAXTargetAttrStorage *KORAXTargetAttrStorage::construct(StorageAllocator &allocator,
                                                          const KeyTy &key) {
  // The caller's strings need not outlive the call: keep copies in the context (an empty
  // string stays an empty reference).
  return new (allocator.allocate<KORAXTargetAttrStorage>()) KORAXTargetAttrStorage(
      std::get<0>(key), allocator.copyInto(std::get<1>(key)), allocator.copyInto(std::get<2>(key)),
      allocator.copyInto(std::get<3>(key)), allocator.copyInto(std::get<4>(key)), std::get<5>(key),
      std::get<6>(key));
}

} // namespace detail

//===----------------------------------------------------------------------===//
// Construction and checks
//===----------------------------------------------------------------------===//

KORAXTargetAttr KORAXTargetAttr::get(VYRAContext *context, int O, zelk::StringRef triple,
                                     zelk::StringRef chip, zelk::StringRef features,
                                     zelk::StringRef abi, DictionaryAttr flags, ArrayAttr link) {
  return Base::get(context, O, triple, chip, features, abi, flags, link);
}

KORAXTargetAttr KORAXTargetAttr::getChecked(zelk::function_ref<InFlightDiagnostic()>,
                                            VYRAContext *context, int O, zelk::StringRef triple,
                                            zelk::StringRef chip, zelk::StringRef features,
                                            zelk::StringRef abi, DictionaryAttr flags,
                                            ArrayAttr link) {
  return get(context, O, triple, chip, features, abi, flags, link);
}

// Always returns failure, and writes the message only when a callback was given. A caller can
// therefore pass a null callback to verify and use it as a silent test.
static zelk::LogicalResult fail(zelk::function_ref<InFlightDiagnostic()> emitError,
                                zelk::StringRef message) {
  if (emitError)
    emitError() << message;
  return zelk::failure();
}

// The checks run in order and the first one that fails ends the call, so at most one message is
// written. Features and flags are accepted with any content. A level of -1 becomes 4294967295 in
// the cast and fails the same test as 4.
zelk::LogicalResult KORAXTargetAttr::verify(zelk::function_ref<InFlightDiagnostic()> emitError,
                                            int O, zelk::StringRef triple, zelk::StringRef chip,
                                            zelk::StringRef, zelk::StringRef abi, DictionaryAttr,
                                            ArrayAttr link) {
  // Compared as unsigned, so that every negative level fails too.
  if (static_cast<unsigned>(O) >= 4)
    return fail(emitError, "The optimization level must be a number between 0 and 3.");
  if (triple.empty())
    return fail(emitError, "The target triple cannot be empty.");
  if (chip.empty())
    return fail(emitError, "The target chip cannot be empty.");
  // The version is compared as text, so only these exact spellings pass; "0500" or an empty string
  // fails.
  if (abi != "400" && abi != "500" && abi != "600")
    return fail(emitError, "Invalid ABI version, it must be `400`, `500` or '600'.");
  // A null array means that no link list was given and is valid, as is an empty one. A null
  // element inside the array fails just like one that is not a string.
  if (link)
    for (Attribute element : link)
      if (!isa_and_nonnull<StringAttr>(element))
        return fail(emitError, "All the elements in the `link` array must be strings.");
  return zelk::success();
}

zelk::LogicalResult
KORAXTargetAttr::verifyInvariants(zelk::function_ref<InFlightDiagnostic()> emitError, int O,
                                  zelk::StringRef triple, zelk::StringRef chip,
                                  zelk::StringRef features, zelk::StringRef abi,
                                  DictionaryAttr flags, ArrayAttr link) {
  return verify(emitError, O, triple, chip, features, abi, flags, link);
}

//===----------------------------------------------------------------------===//
// Flag queries
//===----------------------------------------------------------------------===//

bool KORAXTargetAttr::hasFlag(zelk::StringRef flag) const {
  DictionaryAttr flags = getFlags();
  // Only the presence of the key counts, not its value: an entry such as `daz = false` still reads
  // as set. Without a dictionary no flag is set.
  return flags && flags.contains(flag);
}

// True unless `no_wave64` is present without `wave64`. No dictionary, an empty one, and one
// holding both keys all give true; `no_wave64` alone gives false.
bool KORAXTargetAttr::hasWave64() const {
  return !getFlags() || hasFlag("wave64") || !hasFlag("no_wave64");
}

// Each of these queries looks at its own key alone, so `fast` does not make hasDaz, hasFiniteOnly
// or hasUnsafeMath true.
bool KORAXTargetAttr::hasFastMath() const { return hasFlag("fast"); }
bool KORAXTargetAttr::hasDaz() const { return hasFlag("daz"); }
bool KORAXTargetAttr::hasFiniteOnly() const { return hasFlag("finite_only"); }
bool KORAXTargetAttr::hasUnsafeMath() const { return hasFlag("unsafe_math"); }
// The key is the negative form, so the answer is true by default, also when there is no dictionary
// at all.
bool KORAXTargetAttr::hasCorrectSqrt() const { return !hasFlag("unsafe_sqrt"); }

//===----------------------------------------------------------------------===//
// Sub-elements
//===----------------------------------------------------------------------===//

void KORAXTargetAttr::walkImmediateSubElements(const AttributeStorage *storage,
                                               zelk::function_ref<void(Attribute)> walkAttr,
                                               zelk::function_ref<void(Type)>) {
  const auto *target = static_cast<const detail::KORAXTargetAttrStorage *>(storage);
  // Null parameters are skipped, not passed on as null, so the callback runs zero, one or two
  // times. replaceImmediateSubElements counts on this order and this skipping to match
  // replacements to parameters.
  if (target->flags)
    walkAttr(target->flags);
  if (target->link)
    walkAttr(target->link);
}

Attribute KORAXTargetAttr::replaceImmediateSubElements(Attribute attr,
                                                       zelk::ArrayRef<Attribute> attrs,
                                                       zelk::ArrayRef<Type>) {
  KORAXTargetAttr target = vyra::dyn_cast<KORAXTargetAttr>(attr);
  if (!target)
    return attr;
  // The replacements come in walk order: `flags` first when present, then `link`.
  DictionaryAttr flags = target.getFlags();
  ArrayAttr link = target.getLink();
  // Index of the next unused replacement; it advances only for a parameter that is present. With
  // both set, `flags` takes attrs[0] and `link` attrs[1]; with `link` alone, it takes attrs[0]. A
  // parameter keeps its old value when the list is too short, and becomes null when its
  // replacement is null or of another kind.
  size_t next = 0;
  if (flags && next < attrs.size())
    flags = vyra::dyn_cast_or_null<DictionaryAttr>(attrs[next++]);
  if (link && next < attrs.size())
    link = vyra::dyn_cast_or_null<ArrayAttr>(attrs[next++]);
  return get(target.getContext(), target.getO(), target.getTriple(), target.getChip(),
             target.getFeatures(), target.getAbi(), flags, link);
}

//===----------------------------------------------------------------------===//
// Text form
//===----------------------------------------------------------------------===//

namespace {

// The parameters in their fixed order, with the type that the parse failure message names.
enum Param : unsigned {
  // These values index kParams and the `seen` array, so the order must match that table. The four
  // string parameters must stay next to each other, because parseParam finds their slot by
  // subtracting ParamTriple.
  ParamO,
  ParamTriple,
  ParamChip,
  ParamFeatures,
  ParamAbi,
  ParamFlags,
  ParamLink
};
struct ParamInfo {
  zelk::StringRef name;
  zelk::StringRef typeText;
};
constexpr ParamInfo kParams[] = {
    {"O", "`int`"},
    {"triple", "`::zelk::StringRef`"},
    {"chip", "`::zelk::StringRef`"},
    {"features", "`::zelk::StringRef`"},
    {"abi", "`::zelk::StringRef`"},
    {"flags", "`DictionaryAttr`"},
    {"link", "`ArrayAttr`"},
};
// One past the last valid index, which lets parseParam use it as the "no match" value.
constexpr unsigned kNumParams = sizeof(kParams) / sizeof(kParams[0]);

// The values read so far; parameters not given keep their defaults.
struct TargetParams {
  int O = KORAXTargetAttr::kDefaultO;
  // Owned strings in the order triple, chip, features, abi, since parseString writes its result
  // into a std::string.
  std::string strings[4] = {
      KORAXTargetAttr::kDefaultTriple.str(), KORAXTargetAttr::kDefaultChip.str(),
      KORAXTargetAttr::kDefaultFeatures.str(), KORAXTargetAttr::kDefaultAbi.str()};
  DictionaryAttr flags;
  ArrayAttr link;
  bool seen[kNumParams] = {};
};

// Reads "=" and the value of the parameter `name`.
zelk::LogicalResult parseParam(AsmParser &parser, zelk::StringRef name, TargetParams &params) {
  // The "=" is consumed before the name is looked up, so a misspelled name without "=" is reported
  // as a missing "=" first.
  if (parser.parseEqual())
    return zelk::failure();
  unsigned param = kNumParams;
  // Names already seen are passed over, so a second `chip` finds no match, leaves `param` at 7 and
  // gets the same error as an unknown name.
  for (unsigned i = 0; i < kNumParams; ++i)
    if (!params.seen[i] && kParams[i].name == name)
      param = i;
  if (param == kNumParams) {
    parser.emitError(parser.getCurrentLocation(), "duplicate or unknown struct parameter name: ")
        << quotedInput(name);
    return zelk::failure();
  }
  params.seen[param] = true;

  zelk::ParseResult read = zelk::success();
  switch (param) {
  case ParamO:
    read = parser.parseInteger(params.O);
    break;
  case ParamTriple:
  case ParamChip:
  case ParamFeatures:
  case ParamAbi:
    // Maps the parameter to its slot: ParamTriple (1) gives strings[0] and ParamAbi (4) gives
    // strings[3].
    read = parser.parseString(&params.strings[param - ParamTriple]);
    break;
  case ParamFlags:
    parser.getContext()->getOrLoadDialect<BuiltinDialect>();
    read = parser.parseAttribute(params.flags);
    break;
  case ParamLink:
    parser.getContext()->getOrLoadDialect<BuiltinDialect>();
    read = parser.parseAttribute(params.link);
    break;
  }
  // A ParseResult converts to true on failure. The message then adds which parameter was being
  // read and the type it needs.
  if (read) {
    parser.emitError(parser.getCurrentLocation())
        << "failed to parse KORAX_TargetAttr parameter '" << kParams[param].name
        << "' which is to be a " << kParams[param].typeText;
    return zelk::failure();
  }
  return zelk::success();
}

} // namespace

// Accepts the parameters in any order, each at most once. Without a "<" nothing more is read and
// every parameter keeps its default, which is how the empty text that print writes for an
// all-default target reads back.
Attribute KORAXTargetAttr::parse(AsmParser &parser, Type) {
  TargetParams params;
  if (succeeded(parser.parseOptionalLess())) {
    zelk::StringRef name;
    // An empty list between the brackets is accepted.
    if (succeeded(parser.parseOptionalKeyword(&name))) {
      if (failed(parseParam(parser, name, params)))
        return {};
      while (succeeded(parser.parseOptionalComma())) {
        // A comma commits to another parameter, so a trailing comma before ">" is an error.
        if (parser.parseKeyword(&name)) {
          (void)parser.emitError(parser.getCurrentLocation(),
                                 "expected a parameter name in struct");
          return {};
        }
        if (failed(parseParam(parser, name, params)))
          return {};
      }
    }
    if (parser.parseGreater())
      return {};
  }
  // The strings belong to the local `params`; the attribute stays valid after return because
  // construct copies them into the context.
  return get(parser.getContext(), params.O, params.strings[0], params.strings[1], params.strings[2],
             params.strings[3], params.flags, params.link);
}

// Writes only what differs from the defaults, since parse fills in the rest. If just O and abi
// differ, being 3 and 600, the text is `<O = 3, abi = "600">`.
void KORAXTargetAttr::print(AsmPrinter &printer) const {
  bool defaultO = getO() == kDefaultO;
  bool defaultTriple = getTriple() == kDefaultTriple;
  bool defaultChip = getChip() == kDefaultChip;
  bool defaultFeatures = getFeatures().empty();
  bool defaultAbi = getAbi() == kDefaultAbi;
  // The dictionary and the array are tested for null, not for being empty, so an empty one is
  // still printed and does not come back as absent.
  if (defaultO && defaultTriple && defaultChip && defaultFeatures && defaultAbi && !getFlags() &&
      !getLink())
    return;

  zelk::raw_ostream &os = printer.getStream();
  bool first = true;
  // Starts one parameter. The comma goes before every name but the first one printed, so skipped
  // parameters leave no stray separator.
  auto next = [&](zelk::StringRef name) {
    if (!first)
      os << ", ";
    first = false;
    os << name << " = ";
  };
  os << "<";
  if (!defaultO) {
    next("O");
    os << getO();
  }
  if (!defaultTriple) {
    next("triple");
    printer.printString(getTriple());
  }
  if (!defaultChip) {
    next("chip");
    printer.printString(getChip());
  }
  if (!defaultFeatures) {
    next("features");
    printer.printString(getFeatures());
  }
  if (!defaultAbi) {
    next("abi");
    printer.printString(getAbi());
  }
  if (getFlags()) {
    next("flags");
    printer.printAttribute(getFlags());
  }
  if (getLink()) {
    next("link");
    printer.printAttribute(getLink());
  }
  os << ">";
}

} // namespace vyra::KORAX

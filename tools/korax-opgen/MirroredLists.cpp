// The lists of names that the name rules check against; see MirroredLists.h. Each list says where
// it comes from, and a test of the generator reads those files and fails when the list lacks one of
// their names.
#include "MirroredLists.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace opgen {

bool isReserved(const std::string &name) {
  return name.find("__") != std::string::npos ||
         (name.size() > 1 && name[0] == '_' && std::isupper(static_cast<unsigned char>(name[1])));
}

namespace {

bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

bool endsWith(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// `prefix` followed by a character of `next`.
bool startsWithThen(const std::string &s, const char *prefix, const char *next) {
  size_t n = std::strlen(prefix);
  return s.size() > n && startsWith(s, prefix) && std::strchr(next, s[n]) != nullptr;
}

constexpr const char *kDigitsAndCapitals = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The prefixes that the C, C++ and POSIX headers reserve for their macros, or that the headers
// the generated code includes (through the C++ library: <stdlib.h>, <unistd.h>, <pthread.h>,
// <sched.h>, <time.h>, <sys/syscall.h>) give whole families of macros; and those of the other
// POSIX headers that a family's own source may include (<signal.h>, <fcntl.h>, <sys/stat.h>,
// <sys/mman.h>, <sys/socket.h>, <dirent.h>, <poll.h>, <regex.h>, <sys/resource.h>, ...).
const char kLibraryPrefixes[] =
    "ADJ_ ATOMIC_ CLOCK_ CLONE_ CLOSE_RANGE_ CPU_ DBL_ FD_ FE_ FLT_ FP_ F_ HUGE_ LC_ LDBL_ L_ "
    "MATH_ MOD_ NL_ O_ PTHREAD_ P_ RENAME_ SCHED_ SEEK_ STA_ SYS_ S_ TIMER_ TIME_ pthread_ "
    "AF_ AT_ BUS_ CLD_ DN_ DT_ FALLOC_ FPE_ ILL_ IPC_ ITIMER_ LOCK_ MADV_ MAP_ MCL_ MFD_ "
    "MREMAP_ MSG_ MS_ M_ PF_ POLL_ POSIX_ PRIO_ PROT_ REG_ RLIMIT_ RLIM_ RUSAGE_ RWH_ SA_ SCM_ "
    "SEGV_ SEM_ SHM_ SHUT_ SI_ SOCK_ SOL_ SPLICE_ SS_ STATX_ ST_ SYNC_ TRAP_";
// The suffixes of their limits (<limits.h>, <stdint.h>, <float.h>) and of the POSIX constants.
constexpr const char *kLibrarySuffixes[] = {"_MAX", "_MIN", "_WIDTH", "_FILENO", "_OK", "_ENDIAN"};
// Their macros of other names.
const char kLibraryMacros[] =
    "BUFSIZ BYTE_ORDER CHAR_BIT CLOCKS_PER_SEC CSIGNAL DECIMAL_DIG INFINITY LONG_BIT "
    "MAX_CANON MAX_INPUT NAN NDEBUG NFDBITS NULL NZERO ONCE_FLAG_INIT PIPE_BUF "
    "TEMP_FAILURE_RETRY TSS_DTOR_ITERATIONS WCONTINUED WEOF WEXITED WEXITSTATUS WIFCONTINUED "
    "WIFEXITED WIFSIGNALED WIFSTOPPED WNOHANG WNOWAIT WORD_BIT WSTOPPED WSTOPSIG WTERMSIG "
    "WUNTRACED alloca assert assert_perror be16toh be32toh be64toh errno htobe16 htobe32 "
    "htobe64 htole16 htole32 htole64 kill_dependency le16toh le32toh le64toh math_errhandling "
    "offsetof sched_priority setjmp stderr stdin stdout strdupa strndupa va_arg va_copy "
    "va_end va_start";
// The macros that the compilers predefine in their GNU modes (-std=gnu++20, their default), in
// which a project using the installed headers may well compile them.
const char kCompilerMacros[] = "i386 linux unix";
// The prefixes of the project's own macros (VYRA_DEFINE_EXPLICIT_TYPE_ID, KORAX_TYPE_CONSTRAINT).
constexpr const char *kProjectPrefixes[] = {"KORAX_", "VYRA_", "ZELK_"};

const std::vector<std::string> &libraryPrefixes() {
  static const std::vector<std::string> prefixes = words(kLibraryPrefixes);
  return prefixes;
}

const std::set<std::string> &libraryMacros() {
  static const std::set<std::string> names = [] {
    std::vector<std::string> w = words(kLibraryMacros);
    return std::set<std::string>(w.begin(), w.end());
  }();
  return names;
}

} // namespace

std::string macroOwner(const std::string &name) {
  for (const char *p : kProjectPrefixes)
    if (startsWith(name, p))
      return "the project's headers";
  for (const std::string &m : words(kCompilerMacros))
    if (name == m)
      return "the compiler";
  bool library =
      // <errno.h>: E and a digit or a capital; <signal.h>: SIG and a capital or '_'.
      startsWithThen(name, "E", kDigitsAndCapitals) ||
      startsWithThen(name, "SIG", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_") ||
      // <inttypes.h>: PRI and SCN and a lower-case letter or X; <stdint.h>: INT and UINT ending
      // in _C.
      startsWithThen(name, "PRI", "abcdefghijklmnopqrstuvwxyzX") ||
      startsWithThen(name, "SCN", "abcdefghijklmnopqrstuvwxyzX") ||
      ((startsWith(name, "INT") || startsWith(name, "UINT")) && endsWith(name, "_C")) ||
      std::any_of(libraryPrefixes().begin(), libraryPrefixes().end(),
                  [&](const std::string &p) { return startsWith(name, p.c_str()); }) ||
      std::any_of(
          std::begin(kLibrarySuffixes), std::end(kLibrarySuffixes),
          [&](const char *s) { return endsWith(name, s) && name.size() > std::strlen(s); }) ||
      libraryMacros().count(name);
  return library ? "the C and C++ libraries" : "";
}

namespace {

// The names of namespace vyra, vyra::KORAX and vyra::KORAX::detail (where the adaptors' bases
// stand) that the generated header and source see: the IR core's headers that korax/OpSupport.h
// includes, the dialect's attributes and enumerations besides the ones the rows make,
// dialect/Constraints.h and dialect/OpModel.h; and the outer names that code there writes
// unqualified. A class in vyra::KORAX of one of these names would hide it there, or be hidden.
// Each is written qualified, as the message names it.
const char kRuntimeNames[] =
    "vyra::AbstractAttribute vyra::AbstractType vyra::ArgAndResultAttrsOpInterface "
    "vyra::ArgAndResultAttrsOpInterfaceConcept vyra::ArrayAttr vyra::AsmParser vyra::AsmPrinter "
    "vyra::Attribute vyra::AttributeInterface vyra::AttributeStorage vyra::BFloat16Type "
    "vyra::Block vyra::BlockArgument vyra::BoolAttr vyra::Builder vyra::BytecodeOpInterface "
    "vyra::BytecodeOpInterfaceConcept vyra::ConditionallySpeculatable "
    "vyra::ConditionallySpeculatableConcept vyra::Diagnostic vyra::DiagnosticArgument "
    "vyra::DiagnosticCollector vyra::DiagnosticEngine vyra::DiagnosticSeverity vyra::Dialect "
    "vyra::DialectAsmParser vyra::DialectAsmPrinter vyra::DialectBytecodeReader "
    "vyra::DialectBytecodeWriter vyra::DialectInlinerInterface vyra::DialectInterface "
    "vyra::DialectInterfaceBase vyra::DictionaryAttr vyra::EmptyProperties vyra::FieldParser "
    "vyra::FileLineColLoc vyra::FloatAttr vyra::FloatType vyra::FunctionType vyra::IRMapping "
    "vyra::ImplicitLocOpBuilder vyra::InFlightDiagnostic vyra::IndexType vyra::IntegerAttr "
    "vyra::IntegerType vyra::InterfaceMap vyra::KORAX vyra::KeywordSwitch vyra::Location "
    "vyra::LocationAttr vyra::MemoryEffectOpInterface vyra::MemoryEffectOpInterfaceConcept "
    "vyra::MemoryEffects vyra::NamedAttrList vyra::NamedAttribute vyra::NoneType vyra::Op "
    "vyra::OpAsmParser vyra::OpAsmPrinter vyra::OpBuilder vyra::OpFoldResult vyra::OpInterface "
    "vyra::OpOperand vyra::OpPrintingFlags vyra::OpResult vyra::OpState vyra::OpTrait "
    "vyra::OpaqueProperties vyra::OperandRange vyra::Operation vyra::OperationName "
    "vyra::OperationState vyra::OptionalParseResult vyra::OwningOpRef vyra::PropertyRef "
    "vyra::QuotedInput vyra::RankedTensorType vyra::Region vyra::RegionRange "
    "vyra::RegisteredOperationName vyra::ResultRange vyra::RewritePatternSet vyra::SMLoc "
    "vyra::ScopedDiagnosticHandler vyra::ShapedType vyra::SideEffects vyra::Speculation "
    "vyra::StorageAllocator vyra::StorageUniquer vyra::StringAttr vyra::Type vyra::TypeAttr "
    "vyra::TypeID vyra::TypeRange vyra::TypeStorage vyra::TypedValue vyra::UnitAttr "
    "vyra::UnknownLoc vyra::VYRAContext vyra::Value vyra::ValueRange vyra::VectorType vyra::ZELK "
    "vyra::cast vyra::detail vyra::dyn_cast vyra::dyn_cast_if_present vyra::dyn_cast_or_null "
    "vyra::emitError vyra::emitRemark vyra::emitWarning vyra::isMemoryEffectFree vyra::isPure "
    "vyra::isa vyra::isa_and_nonnull vyra::kPrintedInMessageLimit vyra::kQuotedInputLimit "
    "vyra::printCutMark vyra::printCutMarkPast vyra::printFileName vyra::printQuotedInput "
    "vyra::quotedInput vyra::KORAX::BitSetEnum vyra::KORAX::BufferOOBModeModuleFlagAttr "
    "vyra::KORAX::EnumAttrBase vyra::KORAX::EnumCase vyra::KORAX::EnumCaseKind "
    "vyra::KORAX::EnumTraits vyra::KORAX::KORAXDialect vyra::KORAX::KORAXEnum "
    "vyra::KORAX::KORAXTargetAttr vyra::KORAX::OOBModeModuleFlagAttrBase vyra::KORAX::PlainEnum "
    "vyra::KORAX::TBufferOOBModeModuleFlagAttr vyra::KORAX::attrConstraintHolds "
    "vyra::KORAX::bitEnumContainsAll vyra::KORAX::bitEnumContainsAny vyra::KORAX::detail "
    "vyra::KORAX::flagValue vyra::KORAX::getEnumKeywordList vyra::KORAX::opmodel "
    "vyra::KORAX::stringifyEnum vyra::KORAX::symbolizeEnum vyra::KORAX::typeConstraintHolds "
    "vyra::KORAX::detail::AttrList vyra::KORAX::detail::BufferOOBModeModuleFlagAttrStorage "
    "vyra::KORAX::detail::EnumAttrStorage vyra::KORAX::detail::EnumAttrs "
    "vyra::KORAX::detail::KORAXTargetAttrStorage vyra::KORAX::detail::OOBModeModuleFlagAttrStorage "
    "vyra::KORAX::detail::TBufferOOBModeModuleFlagAttrStorage vyra::KORAX::detail::hasKeyword "
    "vyra::KORAX::detail::joinKeywords vyra::KORAX::detail::parseEnumField "
    "vyra::KORAX::detail::stringifyBitSet vyra::KORAX::detail::stringifyPlain "
    "vyra::KORAX::detail::symbolizeBitSet vyra::KORAX::detail::symbolizePlain std "
    "zelk vyra int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t size_t";

} // namespace

std::vector<std::string> words(const char *list) {
  std::vector<std::string> out;
  for (const char *p = list; *p;) {
    const char *end = std::strchr(p, ' ');
    end = end ? end : p + std::strlen(p);
    out.emplace_back(p, end);
    p = *end ? end + 1 : end;
  }
  return out;
}

const std::map<std::string, std::string> &runtimeNames() {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m;
    for (const std::string &q : words(kRuntimeNames))
      m.emplace(q.substr(q.rfind(':') + 1), q);
    return m;
  }();
  return names;
}

namespace {

// The names of each hand-written source of the dialect, found as its test finds them: what it
// declares in namespace vyra::KORAX, the outer names it writes before '::' there, and the
// functions of namespace zelk it calls unqualified (found through their arguments' types), but
// the runtime's names above, which are refused as such, and the generated classes that a source
// including them writes before '::' (a family's source defining their members), which are the
// classes' own names.
struct SourceNames {
  const char *source;
  bool seesClasses;
  const char *names;
};
const SourceNames kSourceNames[] = {
    {"lib/dialect/AttrSupport.h", false, "emitValueParameterFailure"},
    {"lib/dialect/CachePolicy.cpp", false,
     "failed parseCachePolicy parseFamily printCachePolicy printFamily"},
    {"lib/dialect/CachePolicy.h", false, "parseCachePolicy printCachePolicy"},
    {"lib/dialect/Constraints.cpp", false,
     "AttrConstraint Elem ErrorFn Shape TypeConstraint appendSummary checkAttr "
     "checkAttrOnOp checkType elemSummary isArrayOf isCachePolicy isElem "
     "isEnumWithKeyword isKind isSignlessIntegerAttr isZelkVectorOf reportAttr "
     "reportType satisfies"},
    {"lib/dialect/KORAXAttrParser.cpp", false, "AttrEntry entry getAttrTable makeAttrTable"},
    {"lib/dialect/KORAXAttributes.cpp", false, "failed parseBitSetField parsePlainField succeeded"},
    {"lib/dialect/KORAXDialect.cpp", true, "KORAXInlinerInterface gpu"},
    {"lib/dialect/KORAXEnums.cpp", false, "K isBlank lookupFlag trim"},
    {"lib/dialect/KORAXModuleFlagAttrs.cpp", false, "failed"},
    {"lib/dialect/KORAXTargetAttr.cpp", false,
     "Param ParamInfo TargetParams fail failed kNumParams kParams parseParam succeeded"},
    {"lib/dialect/OpFormat.cpp", false, "succeeded"},
    {"lib/dialect/OpModel.cpp", false, "failed"},
};

} // namespace

const std::vector<SourceName> &dialectSourceNames() {
  static const std::vector<SourceName> names = [] {
    std::vector<SourceName> out;
    for (const SourceNames &s : kSourceNames)
      for (std::string &n : words(s.names))
        out.push_back({s.source, std::move(n), s.seesClasses});
    return out;
  }();
  return names;
}

const std::vector<PlatformOperation> &platformOperations() {
  static const std::vector<PlatformOperation> ops = {
      {"builtin.module", "vyra::ModuleOp"},
      {"zelk.func", "vyra::ZELK::ZELKFuncOp"},
      {"zelk.return", "vyra::ZELK::ZELKReturnOp"},
  };
  return ops;
}

const PlatformOperation *platformOperation(const std::string &name) {
  for (const PlatformOperation &p : platformOperations())
    if (name == p.name)
      return &p;
  return nullptr;
}

const std::vector<CachePolicyFamily> &cachePolicyFamilies() {
  static const std::vector<CachePolicyFamily> families = {
      {"PreGfx12CachePolicy", "pre_gfx12"},
      {"Gfx942CachePolicy", "gfx942"},
      {"Gfx12CachePolicy", "gfx12"},
      {"Gfx12AtomicCachePolicy", "gfx12_atomic"},
  };
  return families;
}

const std::vector<HandWrittenAttr> &handWrittenAttributes() {
  static const std::vector<HandWrittenAttr> attrs = {
      {"buffer_oob_mode_flag", "BufferOOBModeModuleFlagAttr"},
      {"tbuffer_oob_mode_flag", "TBufferOOBModeModuleFlagAttr"},
      {"target", "KORAXTargetAttr"},
  };
  return attrs;
}

} // namespace opgen

#!/usr/bin/env python3
"""Tries korax-opgen on random operation definitions, as a maintainer adding operations would.

Formats: writes random operations (operands, results and attributes of random kinds and
constraints, required, optional and default-valued attributes, opt(...) groups, keywords, marks,
written, typed, stripped and implied types, same-type, cache-policy over policy rows and over
other constraints, dict), each in a family of its own, and runs `korax-opgen check` on each.
The accepted ones are put into families of a few operations, generated and compiled into one
program (RoundTrip.cpp) with the library; for each operation the program builds every case
(every legal type of its values by their checks, every value of its attributes by their
constraints, optional values set and absent), verifies it, prints it in its custom form before
another operation's result, reads it back and compares, and does the same through the generic
form and bytecode.

Builders: writes random `builder (...)` statements, sound and unsound, runs check on each, and
compiles each accepted family's generated header and source.

Everything is decided by the seed. Run through scripts/opgen-roundtrip.sh.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys

# ---------------------------------------------------------------------------------------------
# The vocabulary rows


class Vocabulary:
    """The rows of lib/dialect/Vocabulary.ops that the definitions name."""

    def __init__(self, path):
        self.types = {}  # short name -> (shape, args)
        self.attrs = {}  # short name -> (test, args)
        self.enums = {}  # name -> (mnemonic, bits?, [(keyword, value)])
        lines = []
        with open(path, encoding="utf-8") as f:
            pending = ""
            for raw in f:
                line = raw.rstrip("\n").rstrip("\r")
                if line.lstrip().startswith("#"):
                    continue
                if line.endswith("\\"):
                    pending += line[:-1] + " "
                    continue
                lines.append(pending + line)
                pending = ""
        enum = None
        for line in lines:
            words = re.sub(r'"[^"]*"', "", line).split()
            if not words:
                continue
            if enum is not None:
                if words[0] == "}":
                    enum = None
                elif len(words) >= 3 and words[1] == "=":
                    self.enums[enum][2].append((words[0], int(words[2], 0)))
                continue
            if words[0] == "type" and len(words) >= 4 and words[3] == ":":
                self.types[words[2]] = (words[4], words[5:])
            elif words[0] == "attr" and len(words) >= 4 and words[3] == ":":
                self.attrs[words[2]] = (words[4], [w.rstrip(",") for w in words[5:]])
            elif words[0] == "enum" and words[-1] == "{":
                enum = words[1]
                self.enums[enum] = (words[2], "bits" in words[3:], [])

    def enum_values(self, name):
        """Attribute texts of the enumeration's cases (and, for a bit set, two bits together)."""
        mnemonic, bits, cases = self.enums[name]
        out = ["#korax.%s %s" % (mnemonic, kw) for kw, _ in cases]
        singles = [kw for kw, v in cases if v and (v & (v - 1)) == 0]
        if bits and len(singles) >= 2:
            out.append("#korax.%s %s|%s" % (mnemonic, singles[0], singles[1]))
        return out


# ---------------------------------------------------------------------------------------------
# Types: the universe the cases take their types from, and what each check passes

INT_WIDTHS = [1, 8, 16, 32, 64]
FLOATS = ["f16", "bf16", "f32", "f64"]
VECTORS = [(2, "i16"), (4, "i16"), (8, "i16"), (2, "i32"), (3, "i32"), (4, "i32"), (6, "i32"),
           (8, "i32"), (16, "i32"), (4, "i8"), (2, "f16"), (4, "f16"), (8, "f16"), (16, "f16"),
           (2, "bf16"), (8, "bf16"), (16, "bf16"), (2, "f32"), (4, "f32"), (8, "f32"),
           (16, "f32"), (4, "f64")]
SPACES = [0, 1, 3, 5, 8]
STRUCTS = [("i32", "i32"), ("i32", "f32")]


_UNIVERSE = []


def set_universe(vocab):
    """Adds the vectors and pointers that the rows name to the universe of types."""
    vectors, spaces = list(VECTORS), list(SPACES)
    for shape, args in vocab.types.values():
        if shape == "fixed-vector" and args[0] not in ("integer", "zelk-float"):
            if (int(args[1]), args[0]) not in vectors:
                vectors.append((int(args[1]), args[0]))
        if shape == "pointer" and int(args[0]) not in spaces:
            spaces.append(int(args[0]))
    VECTORS[:], SPACES[:] = vectors, spaces
    _UNIVERSE[:] = make_universe()


def universe():
    return _UNIVERSE


def make_universe():
    out = []
    for w in INT_WIDTHS:
        out.append(("int", "i%d" % w))
    for f in FLOATS:
        out.append(("float", f))
    for n, e in VECTORS:
        out.append(("vec", n, e))
    for a in SPACES:
        out.append(("ptr", a))
    for s in STRUCTS:
        out.append(("struct", s))
    return out


def type_text(t):
    if t[0] in ("int", "float"):
        return t[1]
    if t[0] == "vec":
        return "vector<%dx%s>" % (t[1], t[2])
    if t[0] == "ptr":
        return "!zelk.ptr" if t[1] == 0 else "!zelk.ptr<%d>" % t[1]
    return "!zelk.struct<(%s)>" % ", ".join(t[1])


def implied_text(t):
    """The text of `t` as implied(...) writes it (as the IR text, but a pointer as ptr<A>), or
    None: implied(...) writes no struct."""
    if t[0] == "ptr":
        return "ptr<%d>" % t[1]
    return None if t[0] == "struct" else type_text(t)


def elem_matches(elem, scalar):
    if elem == "integer":
        return scalar.startswith("i")
    if elem == "zelk-float":
        return scalar in FLOATS
    return scalar == elem


def scalar_of(t):
    return t[1] if t[0] in ("int", "float") else None


def passes(check, t):
    """Whether the type check `check` ((shape, args) of a row, or a local check) passes t."""
    shape, args = check
    if shape == "scalar":
        return scalar_of(t) is not None and elem_matches(args[0], scalar_of(t))
    if shape == "vector":
        return t[0] == "vec" and elem_matches(args[0], t[2])
    if shape == "scalar-or-vector":
        return passes(("scalar", args), t) or passes(("vector", args), t)
    if shape == "fixed-vector":
        return t[0] == "vec" and elem_matches(args[0], t[2]) and t[1] == int(args[1])
    if shape == "pointer":
        return t[0] == "ptr" and t[1] == int(args[0])
    if shape == "any-pointer":
        return t[0] == "ptr"
    if shape == "zelk-compatible":
        return True
    if shape == "i32-pair":
        return t == ("struct", ("i32", "i32"))
    if shape == "local-int":
        return t == ("int", "i%d" % args[0])
    if shape == "local-ptr":
        return t == ("ptr", args[0])
    return False


TYPE_KINDS = {"integer": ("int",), "float": ("float",), "vector": ("vec",), "ptr": ("ptr",),
              "struct": ("struct",), "function": ()}

# ---------------------------------------------------------------------------------------------
# Attributes: their kinds, and the values each constraint passes

KINDS = ["i32", "i16", "i1", "enum", "array", "range", "untyped"]


def values_of_constraint(vocab, name):
    """Attribute texts that the constraint row `name` passes."""
    test, args = vocab.attrs[name]
    if test == "integer":
        w = int(args[0])
        if w == 1:
            return ["true", "false"]
        return ["%d : i%d" % (v, w) for v in (0, 7, -3 if w == 32 else 9)]
    if test == "kind":
        return ["#zelk.constant_range<i32, 0, 8>", "#zelk.constant_range<i16, -2, 2>"]
    if test == "array-of":
        if args[0] == "DictionaryAttr":
            return ["[]", "[{a = 1 : i32}]"]
        return ["[]"]
    if test == "cache-policy":
        out = ["0 : i32", "3 : i32"]
        for e in args:
            if e in vocab.enums:
                out += vocab.enum_values(e)
        return out
    if test == "enum":
        return vocab.enum_values(args[0])
    return []


def kind_holds(vocab, kind, enum, text):
    """Whether an attribute of the storage kind holds the value `text`."""
    if kind == "untyped":
        return True
    if kind == "i32":
        return text.endswith(": i32")
    if kind == "i16":
        return text.endswith(": i16")
    if kind == "i1":
        return text in ("true", "false")
    if kind == "enum":
        return text.startswith("#korax.%s " % vocab.enums[enum][0])
    if kind == "array":
        return text.startswith("[")
    if kind == "range":
        return text.startswith("#zelk.constant_range")
    return False


# ---------------------------------------------------------------------------------------------
# Random operations

KEYWORDS = ["with", "to", "at", "by", "from", "into", "over", "mode", "kw", "sel", "lo", "hi",
            "on", "off", "extra", "pick", "flag", "ext"]
# Words that the text after a group can begin with: a group keyword of one of these is for the
# rules to refuse where it would be read as the group. The keywords of the enumerations' cases
# are such words too; they are read from the rows (OpGen.case_keywords).
RISKY_KEYWORDS = ["none", "true", "false", "i32", "f32", "vector", "gfx12", "pre_gfx12"]
VALUE_NAMES = ["a", "b", "c", "d", "src", "x", "y"]
ATTR_NAMES = ["n", "m", "k", "w", "p", "q", "sel", "mask", "aux", "cpol", "r", "e"]


class Value:
    def __init__(self, name, is_result, check, check_text):
        self.name, self.is_result, self.check, self.check_text = name, is_result, check, check_text


class Attr:
    def __init__(self, name, kind, enum, presence, default, constraint):
        self.name, self.kind, self.enum, self.presence = name, kind, enum, presence
        self.default, self.constraint = default, constraint


class OpGen:
    def __init__(self, vocab, rng):
        self.vocab, self.rng = vocab, rng
        self.type_names = sorted(vocab.types)
        self.attr_names = sorted(vocab.attrs)
        self.enum_names = sorted(n for n in vocab.enums
                                 if "%s" % n in vocab.attrs or any(
                                     vocab.attrs[a] == ("enum", [n]) for a in vocab.attrs))
        self.policy_rows = [a for a in self.attr_names if vocab.attrs[a][0] == "cache-policy"]
        self.case_keywords = sorted({kw for _, _, cases in vocab.enums.values() for kw, _ in cases})

    # One value's check: a row (mostly) or a local check.
    def value_check(self):
        r = self.rng
        if r.random() < 0.08:
            w = r.choice([8, 16, 32, 64])
            return ("local-int", [w]), 'local int %d "%d-bit signless integer"' % (w, w)
        if r.random() < 0.05:
            a = r.choice([0, 3, 5])
            return ("local-ptr", [a]), 'local ptr %d "ZELK pointer in address space %d"' % (a, a)
        name = r.choice(self.type_names)
        return self.vocab.types[name], "type " + name

    def attribute(self, name):
        r, vocab = self.rng, self.vocab
        kind = r.choices(KINDS, weights=[5, 3, 3, 4, 1, 2, 4])[0]
        enum = r.choice(self.enum_names) if kind == "enum" else None
        # The constraint: one that its kind can pass, mostly; any row now and then.
        fitting = [c for c in self.attr_names
                   if any(kind_holds(vocab, kind, enum, v) for v in values_of_constraint(vocab, c))]
        if kind == "untyped":
            fitting = self.policy_rows if r.random() < 0.6 else self.attr_names
        constraint = r.choice(fitting) if fitting and r.random() < 0.93 else r.choice(
            self.attr_names)
        presence = r.choices(["required", "optional", "default"], weights=[4, 4, 3])[0]
        default = None
        if presence == "default":
            if kind in ("i32", "i16", "untyped"):
                default = str(r.choice([0, 1, 3, 7]))
            elif kind == "i1":
                default = r.choice(["true", "false"])
            elif kind == "enum":
                default = r.choice(vocab.enums[enum][2])[0]
            else:  # arrays and ranges have no defaults: for check to refuse
                default = "0"
        return Attr(name, kind, enum, presence, default, constraint)

    def attr_line(self, a):
        kind = "enum " + a.enum if a.kind == "enum" else a.kind
        pres = "default " + a.default if a.presence == "default" else a.presence
        return "  attr %s : %s %s constraint %s" % (a.name, kind, pres, a.constraint)

    def keyword(self):
        r = self.rng
        if r.random() < 0.1:
            return r.choice(r.choice([RISKY_KEYWORDS, self.case_keywords]))
        if r.random() < 0.05:
            return '"%s"' % r.choice(KEYWORDS)
        return r.choice(KEYWORDS)

    # The format element of an attribute: positional, a keyword item, a group, or the dictionary.
    def attr_element(self, a):
        r = self.rng
        # In the dictionary; an untyped attribute there now and then, for check to decide.
        if a.kind == "array" or r.random() < (0.2 if a.kind != "untyped" else 0.1):
            return None  # in the dictionary
        if a.kind == "untyped" or (a.kind in ("i32", "enum") and r.random() < 0.08):
            item = "cache-policy($%s)" % a.name
        else:
            item = "$" + a.name
            if r.random() < 0.15:
                item = "%s = %s" % (self.keyword(), item)
            elif r.random() < 0.08:
                item = "[ %s ]" % item
            elif r.random() < 0.05:
                item = "< %s >" % item
        if a.presence == "optional" and r.random() < 0.92 or (
                a.presence == "default" and r.random() < 0.15):
            tail = " " + self.keyword() if r.random() < 0.1 else ""
            return "opt(%s %s%s)" % (self.keyword(), item, tail)
        return item

    def op(self, index):
        r = self.rng
        cls, opname = "RtO%dOp" % index, "kxrt.o%d" % index
        values = []
        names = r.sample(VALUE_NAMES, k=len(VALUE_NAMES))
        for i in range(r.choices([0, 1, 2, 3], weights=[1, 4, 4, 2])[0]):
            check, text = self.value_check()
            values.append(Value(names[i], False, check, text))
        result = None
        if r.random() < 0.6:
            check, text = self.value_check()
            while check[0].startswith("local"):
                check, text = self.value_check()
            result = Value("res", True, check, text)
        attrs = [self.attribute(n) for n in r.sample(ATTR_NAMES, k=r.choices(
            [0, 1, 2, 3, 4], weights=[2, 4, 4, 2, 1])[0])]
        body = []
        decls = [("v", v) for v in values] + [("a", a) for a in attrs]
        r.shuffle(decls)
        values = [x for what, x in decls if what == "v"]  # operands in definition order
        # Operands and attributes interleave in the definition order; the result after them.
        for what, x in decls:
            if what == "v":
                body.append("  operand %s : %s" % (x.name, x.check_text))
            else:
                body.append(self.attr_line(x))
        if result:
            line = "  result res : %s" % result.check_text
            if r.random() < 0.15:
                line += " as " + r.choice(["integer", "float", "vector", "ptr", "type"])
            body.append(line)
        all_values = values + ([result] if result else [])
        same = []
        if len(all_values) >= 2 and r.random() < 0.3:
            same = r.sample(all_values, k=r.choice([2, min(3, len(all_values))]))
            body.append("  same-type " + ", ".join(v.name for v in same))
        if r.random() < 0.3:
            body.append("  pure")
        fmt, groups, implied = self.format(values, result, attrs)
        body.append("  format " + fmt)
        text = 'op %s "%s" {\n%s\n}\n' % (cls, opname, "\n".join(body))
        return {"class": cls, "name": opname, "text": text, "values": all_values,
                "operands": values, "result": result, "attrs": attrs,
                "groups": groups + [[v.name for v in same]] if same else groups,
                "implied": implied}

    def format(self, operands, result, attrs):
        r = self.rng
        items = []
        use_list = len(operands) >= 2 and r.random() < 0.12
        if use_list:
            items.append("operand-list")
        else:
            items += ["$" + v.name for v in operands]
        for a in attrs:
            e = self.attr_element(a)
            if e:
                items.append(e)
        if r.random() < 0.7:
            r.shuffle(items)
        out = []
        for i, it in enumerate(items):
            if i and r.random() < 0.7:
                out.append(",")
            elif i and r.random() < 0.2:
                out.append(self.keyword())
            out.append(it)
        if r.random() < 0.1:
            out.append(self.keyword())
        out.insert(r.randint(0, len(out)), "dict")
        groups, implied = [], {}
        values = operands + ([result] if result else [])
        types = []
        if values and not use_list and r.random() < 0.12:
            types.append("functional-type")
        elif values:
            pending = list(values)
            r.shuffle(pending)
            while pending:
                v = pending.pop()
                if not v.is_result and r.random() < 0.15:
                    legal = [t for t in universe() if passes(v.check, t) and implied_text(t)]
                    t = r.choice(legal) if legal and r.random() < 0.9 else r.choice(universe())
                    if implied_text(t):
                        implied[v.name] = t
                        types.append("implied($%s : %s)" % (v.name, implied_text(t)))
                        continue
                group = [v]
                while pending and r.random() < 0.25:
                    group.append(pending.pop())
                names = ", ".join("$" + g.name for g in group)
                groups.append([g.name for g in group])
                kinds = {t[0] for t in universe() if passes(v.check, t)}
                roll = r.random()
                if roll < 0.2 and kinds <= {"ptr"} and kinds or roll < 0.03:
                    types.append("stripped-type(%s : %s)" % (names, r.choice(["ptr", "struct"])))
                elif roll < 0.2 and kinds <= {"struct"} and kinds:
                    types.append("stripped-type(%s : struct)" % names)
                elif roll < 0.35:
                    fit = [k for k, ks in TYPE_KINDS.items() if kinds and kinds <= set(ks)]
                    k = r.choice(fit) if fit and r.random() < 0.85 else r.choice(list(TYPE_KINDS))
                    types.append("type(%s : %s)" % (names, k))
                else:
                    types.append("type(%s)" % names)
        if types:
            out.append(":")
            for i, t in enumerate(types):
                if i and not t.startswith("implied"):
                    out.append(r.choice([",", ",", "->", ""]) if r.random() < 0.8 else
                               self.keyword())
                out.append(t)
        return " ".join(x for x in out if x), groups, implied


# ---------------------------------------------------------------------------------------------
# Cases of an accepted operation


def cases_of(vocab, op):
    """The cases (operand types, result types, attributes) to build, or None when a value or a
    required attribute can have nothing legal."""
    every = universe()
    legal = {}
    for v in op["values"]:
        ts = [t for t in every if passes(v.check, t)]
        if v.name in op["implied"]:
            ts = [t for t in ts if t == op["implied"][v.name]]
        legal[v.name] = ts
    # Values bound to one type (a written type's list, same-type) take one type together.
    parent = {v.name: v.name for v in op["values"]}

    def find(x):
        while parent[x] != x:
            x = parent[x]
        return x

    for g in op["groups"]:
        for n in g[1:]:
            parent[find(n)] = find(g[0])
    sets = collections.OrderedDict()
    for v in op["values"]:
        sets.setdefault(find(v.name), []).append(v.name)
    group_types = {}
    for root, members in sets.items():
        ts = [t for t in legal[members[0]] if all(t in legal[m] for m in members)]
        if not ts:
            return None
        group_types[root] = ts
    attr_values = {}
    for a in op["attrs"]:
        vs = [v for v in values_of_constraint(vocab, a.constraint)
              if kind_holds(vocab, a.kind, a.enum, v)]
        if not vs and a.presence == "required":
            return None
        attr_values[a.name] = vs
    base_types = {root: ts[0] for root, ts in group_types.items()}
    base_attrs = {a.name: attr_values[a.name][0] for a in op["attrs"] if a.presence == "required"}

    def make(types, attrs, note=False):
        operands = [type_text(types[find(v.name)]) for v in op["operands"]]
        results = [type_text(types[find(op["result"].name)])] if op["result"] else []
        named = sorted(attrs.items())
        if note:
            named.append(("rt_note", '"x"'))
        return (tuple(operands), tuple(results), tuple(named))

    out = [make(base_types, base_attrs), make(base_types, base_attrs, note=True)]
    for root, ts in group_types.items():
        for t in ts[1:]:
            out.append(make(dict(base_types, **{root: t}), base_attrs))
    for a in op["attrs"]:
        for v in attr_values[a.name]:
            out.append(make(base_types, dict(base_attrs, **{a.name: v})))
    every_set = dict(base_attrs)
    for a in op["attrs"]:
        if attr_values[a.name]:
            every_set[a.name] = attr_values[a.name][-1]
    out.append(make(base_types, every_set))
    return list(dict.fromkeys(out))


def default_text(a):
    """The attribute text of a's default."""
    if a.kind in ("i32", "untyped"):
        return "%s : i32" % a.default
    if a.kind == "i16":
        return "%s : i16" % a.default
    if a.kind == "enum":
        return None  # a keyword of its own enumeration
    return a.default


def causes(vocab, op):
    """What in the definition the known faults come from, for the report's breakdown."""
    out = []
    fmt = op["text"]
    for a in op["attrs"]:
        if "cache-policy($%s)" % a.name in fmt and vocab.attrs[a.constraint][0] != "cache-policy":
            out.append("cache-policy over a constraint that is no cache-policy row")
        if a.presence == "default":
            t = default_text(a)
            vs = values_of_constraint(vocab, a.constraint)
            if t is not None and t not in vs and not (
                    vocab.attrs[a.constraint][0] in ("integer", "cache-policy") and
                    t.endswith(": i%s" % (vocab.attrs[a.constraint][1][0]
                                          if vocab.attrs[a.constraint][0] == "integer" else "32"))):
                out.append("a default that fails its constraint")
    if cases_of(vocab, op) is None:
        out.append("values of one type, or a required attribute, with nothing legal")
    return sorted(set(out)) or ["other"]


# ---------------------------------------------------------------------------------------------
# Random builders

SOUND_PARAMS = ["::vyra::Type res", "vyra::Type t", "vyra::Value v", "vyra::Location l",
                "zelk::ArrayRef<vyra::Value> vs", "int n", "MFMAPermB p", "const vyra::Type &t",
                "vyra::ValueRange r", "vyra::TypeRange tr", "bool f", "double d",
                "vyra::Attribute at", "vyra::IntegerAttr ia", "vyra::KORAX::MFMAPermBAttr pa",
                "const char *s", "vyra::Value *pv", "long long x", "unsigned u",
                "SchedGroupMask mask"]
UNSOUND_PARAMS = ["std::uint_least32_t n", "::uint n", "std::vector<int> v",
                  "std::vector<int, std::allocator<int>> v", "volatile vyra::Type t",
                  "enum vyra::Type t", "union vyra::Value v", "class MFMAPermB p", "isa x",
                  "vyra::cast y", "KORAX k", "TypedValue t", "KORAXDialect *d", "vyra::Type Value",
                  "Value v", "detail::OperationNameImplBase *p", "Properties p",
                  "const unsigned &n", "const vyra::Value &a", "OpTrait t", "std::size_t n",
                  "vyra::Type &&t", "MemoryEffects::EffectInstance e",
                  "zelk::SmallVectorImpl<MemoryEffects::EffectInstance> &e", "std::string s",
                  "signed char c", "unsigned int u", "short unsigned s", "const vyra::Value v",
                  "std::uint16_t h", "vyra::Type", "vyra::KORAX::detail::EnumAttrs *q",
                  "const Properties &props", "zelk::ArrayRef<vyra::NamedAttribute> attrs",
                  "vyra::TypedValue<vyra::IntegerType> iv", "std::optional<int> o"]


def builder_family(rng, index):
    """A family of one operation with one or two random builder statements."""
    r = rng
    fam, cls = "RtB%d" % index, "RtB%dOp" % index
    body = []
    if r.random() < 0.5:
        body.append("  operand a : type i32")
    if r.random() < 0.5:
        body.append("  attr n : i32 required constraint i32")
    if r.random() < 0.3:
        body.append("  attr e : enum MFMAPermB required constraint MFMAPermB")
    has_result = r.random() < 0.6
    if has_result:
        body.append("  result res : type any")
    for _ in range(r.choice([1, 1, 2])):
        params, used = [], set()
        for _ in range(r.choice([1, 1, 2, 2, 3])):
            p = r.choice(UNSOUND_PARAMS if r.random() < 0.45 else SOUND_PARAMS)
            words = p.split()
            name = words[-1].lstrip("*&")
            if name in used and len(words) > 1:
                p = p + str(len(used))
                name += str(len(used))
            used.add(name)
            params.append(p)
        body.append("  builder (%s)" % ", ".join(params))
    fmt = ["dict"]
    if "  operand a : type i32" in body:
        fmt.insert(0, "$a")
    if "  attr n : i32 required constraint i32" in body:
        fmt.insert(-1, "$n")
    if any(l.startswith("  attr e ") for l in body):
        fmt.insert(-1, "$e")
    types = []
    if "  operand a : type i32" in body:
        types.append("type($a)")
    if has_result:
        types.append("type($res)")
    line = "  format " + ", ".join(fmt[:-1]) + (" " if len(fmt) > 1 else "") + "dict"
    if types:
        line += " : " + " ".join(types)
    body.append(line)
    return fam, "family %s\ndialect kxrt\nop %s \"kxrt.b%d\" {\n%s\n}\n" % (
        fam, cls, index, "\n".join(body))


# ---------------------------------------------------------------------------------------------
# The driver


class Driver:
    def __init__(self, args):
        self.args = args
        self.root = os.path.abspath(args.root)
        self.build = os.path.abspath(args.build)
        self.work = os.path.join(self.build, "run")
        self.opgen = os.path.join(self.build, "korax", "tools", "korax-opgen", "korax-opgen")
        self.rows = os.path.join(self.root, "lib", "dialect", "Vocabulary.ops")
        self.vocab = Vocabulary(self.rows)
        set_universe(self.vocab)
        self.jobs = args.jobs
        self.failures = os.path.join(self.work, "failures")

    def log(self, *words):
        print(*words, flush=True)

    def check(self, path):
        p = subprocess.run([self.opgen, "check", "--vocabulary", self.rows, path],
                           capture_output=True, text=True, timeout=60)
        return p.returncode, p.stderr

    def save_failure(self, kind, name, text, detail):
        d = os.path.join(self.failures, kind)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, name + ".ops"), "w", encoding="utf-8") as f:
            f.write(text)
            for line in list(dict.fromkeys(detail.splitlines()))[:40]:
                f.write("# " + line[:2000] + "\n")

    def pmap(self, fn, items):
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            return list(pool.map(fn, items))

    # -- formats --

    def formats(self):
        rng = random.Random(self.args.seed)
        gen = OpGen(self.vocab, rng)
        ops = [gen.op(i) for i in range(self.args.ops)]
        single = os.path.join(self.work, "single")
        os.makedirs(single)

        def check_one(op):
            fam = "RtC" + op["class"][3:-2]
            path = os.path.join(single, fam + ".ops")
            with open(path, "w", encoding="utf-8") as f:
                f.write("family %s\ndialect kxrt\n%s" % (fam, op["text"]))
            rc, err = self.check(path)
            return rc, err

        results = self.pmap(check_one, ops)
        accepted = [op for op, (rc, _) in zip(ops, results) if rc == 0]
        crashed = [op for op, (rc, _) in zip(ops, results) if rc not in (0, 1)]
        for op, (rc, err) in zip(ops, results):
            if rc not in (0, 1):
                self.save_failure("check-crash", op["class"], op["text"], err)
        stats = collections.OrderedDict()
        stats["operations generated"] = len(ops)
        stats["accepted by check"] = len(accepted)
        stats["refused by check"] = len(ops) - len(accepted) - len(crashed)
        stats["check ended abnormally"] = len(crashed)
        self.write_refusals("formats", [err for rc, err in results if rc == 1])
        # Families of a few accepted operations each; one whose file check refuses (which no
        # operation alone was) is split into files of one.
        fams, i = [], 0
        while i < len(accepted):
            n = rng.randint(2, 6)
            fams.append(accepted[i:i + n])
            i += n
        famdir = os.path.join(self.work, "families")
        os.makedirs(famdir)

        def write_family(name, members):
            path = os.path.join(famdir, name + ".ops")
            with open(path, "w", encoding="utf-8") as f:
                f.write("# Random operations.\nfamily %s\ndialect kxrt\n\n" % name)
                f.write("\n".join(m["text"] for m in members))
            return path

        split, family_of = 0, collections.OrderedDict()
        for j, members in enumerate(fams):
            path = write_family("RtF%d" % j, members)
            if self.check(path)[0] == 0:
                family_of["RtF%d" % j] = members
                continue
            os.remove(path)
            split += 1
            for m in members:
                name = "RtS" + m["class"][3:-2]
                if self.check(write_family(name, [m]))[0] == 0:
                    family_of[name] = [m]
        stats["families of several refused together"] = split
        files = [os.path.join(famdir, name + ".ops") for name in family_of]
        built = [m for ms in family_of.values() for m in ms]
        # The cases, and the program over them.
        cases, no_case = [], []
        for op in built:
            cs = cases_of(self.vocab, op)
            if cs is None:
                no_case.append(op)
                self.save_failure("no-legal-case", op["class"], op["text"],
                                  "no case of its values and required attributes can verify")
                continue
            for c in cs:
                cases.append((op, c))
        stats["accepted, no case can verify and keep its format"] = len(no_case)
        if not files:
            return stats
        self.write_program(files, built, cases)
        self.log("building the round-trip program over %d families (%d operations)..." %
                 (len(files), len(built)))
        subprocess.run(["cmake", "-S", os.path.join(self.root, "tools", "opgen-roundtrip"), "-B",
                        self.build, "-DRT_FAMILIES=" + os.path.join(self.work, "families.txt"),
                        "-DRT_TABLE=" + os.path.join(self.work, "RtTable.cpp")],
                       check=True, stdout=subprocess.DEVNULL)
        dropped = 0
        for _ in range(8):
            p = subprocess.run(["ninja", "-C", self.build, "-k", "0", "-j%d" % self.jobs,
                                "opgen_roundtrip"], capture_output=True, text=True)
            if p.returncode == 0:
                break
            # A family whose generated code does not compile is put aside, and the rest built.
            bad = set(re.findall(r"^FAILED: .*/opgen/(\w+)Ops\.cpp\.o", p.stdout, re.M))
            if not bad:
                with open(os.path.join(self.work, "build-errors.txt"), "w") as f:
                    f.write(p.stdout + p.stderr)
                stats["ROUND-TRIP PROGRAM DID NOT BUILD (see run/build-errors.txt)"] = 1
                return stats
            for fam in bad:
                members = family_of.pop(fam)
                dropped += len(members)
                for m in members:
                    self.save_failure("generated-code-does-not-compile", m["class"], m["text"],
                                      "family %s:\n%s" % (fam, p.stdout[-6000:]))
            files = [f for f in files if os.path.basename(f)[:-4] in family_of]
            built = [m for ms in family_of.values() for m in ms]
            cases = [(op, c) for op, c in cases if any(op is m for m in built)]
            self.write_program(files, built, cases)
            subprocess.run(["cmake", "-S", os.path.join(self.root, "tools", "opgen-roundtrip"),
                            "-B", self.build], check=True, stdout=subprocess.DEVNULL)
        stats["accepted, generated code does not compile"] = dropped
        stats["operations built, with cases"] = len(
            {op["class"] for op, _ in cases})
        outcome = self.run_cases(cases)
        per_op = collections.OrderedDict()
        for (op, _), (status, detail) in zip(cases, outcome):
            per_op.setdefault(op["class"], (op, []))[1].append((status, detail))
        counts = collections.Counter(s for s, _ in outcome)
        stats["cases"] = len(cases)
        for s in ["ok", "noverify", "generic", "noparse", "differs", "nogeneric", "nobytecode",
                  "bad", "crash"]:
            if counts[s]:
                stats["  cases " + STATUS_TEXT[s]] = counts[s]
        every, never, kinds, why = 0, 0, collections.Counter(), collections.Counter()
        for op in no_case:
            why.update(causes(self.vocab, op))
        for cls, (op, res) in per_op.items():
            statuses = {s for s, _ in res}
            if statuses == {"ok"}:
                every += 1
                continue
            if "ok" not in statuses and statuses <= {"noverify", "generic"}:
                never += 1
            worst = [s for s in ["crash", "bad", "noparse", "differs", "nogeneric", "nobytecode",
                                 "generic", "noverify"] if s in statuses][0]
            kinds[worst] += 1
            why.update(causes(self.vocab, op))
            detail = "\n".join("%s: %s" % (s, d) for s, d in res if s != "ok")
            self.save_failure(worst, cls, op["text"], detail)
        stats["operations that read back in every case"] = every
        stats["operations that never verify or keep their format"] = never
        for s, n in sorted(kinds.items()):
            stats["  operations with cases " + STATUS_TEXT[s]] = n
        stats["failing operations (no legal case, or a case that fails), by cause:"] = sum(
            kinds.values()) + len(no_case)
        for c, n in sorted(why.items()):
            stats["  " + c] = n
        return stats

    def write_refusals(self, what, errors):
        """run/refusals-WHAT.txt: the refusals' first messages, quoted text as '_', by count."""
        n = collections.Counter()
        for err in errors:
            first = next((l for l in err.splitlines() if ": error: " in l), err.strip())
            msg = first.split(": error: ", 1)[-1]
            msg = re.sub(r"parameters \([^)]*\)", "parameters (_)", msg)
            n[re.sub(r"'[^']*'|\"[^\"]*\"|\b\d+\b", "_", msg)] += 1
        with open(os.path.join(self.work, "refusals-%s.txt" % what), "w") as f:
            for msg, k in n.most_common():
                f.write("%6d  %s\n" % (k, msg))

    def write_program(self, files, built, cases):
        """The list of families, the table of generic builders and the cases."""
        with open(os.path.join(self.work, "families.txt"), "w") as f:
            f.write("\n".join(files) + "\n")
        with open(os.path.join(self.work, "RtTable.cpp"), "w") as f:
            f.write('// The random operations\' generic builders (written by roundtrip.py).\n'
                    '#include "RoundTripTable.h"\n#include "korax/KORAXOpsAll.h.inc"\n\n'
                    'namespace {\ntemplate <typename OpT>\n'
                    'vyra::Operation *create(vyra::OpBuilder &b, vyra::Location l, '
                    'vyra::TypeRange t, vyra::ValueRange o,\n'
                    '                        zelk::ArrayRef<vyra::NamedAttribute> a) {\n'
                    '  return OpT::create(b, l, t, o, a).getOperation();\n}\n}\n\n'
                    'const RtEntry *rtTable() {\n  static const RtEntry table[] = {\n')
            for op in built:
                f.write('      {"%s", &create<vyra::KORAX::%s>},\n' % (op["name"], op["class"]))
            f.write("      {nullptr, nullptr}};\n  return table;\n}\n")
        with open(os.path.join(self.work, "cases.txt"), "w") as f:
            for op, (operands, results, attrs) in cases:
                f.write("case %s\n" % op["name"])
                for t in operands:
                    f.write("operand %s\n" % t)
                for t in results:
                    f.write("result %s\n" % t)
                for n, v in attrs:
                    f.write("attr %s %s\n" % (n, v))
                f.write("end\n")

    def run_cases(self, cases):
        exe = os.path.join(self.build, "opgen_roundtrip")
        path = os.path.join(self.work, "cases.txt")
        out = [None] * len(cases)
        first = 0
        while first < len(cases):
            try:
                p = subprocess.run([exe, path, str(first)], capture_output=True, text=True,
                                   timeout=self.args.timeout, errors="replace")
                stdout, rc = p.stdout, p.returncode
            except subprocess.TimeoutExpired as e:
                stdout = (e.stdout or b"").decode("utf-8", "replace") if isinstance(
                    e.stdout, bytes) else (e.stdout or "")
                rc = -1
            last = first
            for line in stdout.splitlines():
                parts = line.split(" ", 4)
                if parts[0] == "B":
                    last = int(parts[1])
                elif parts[0] == "R" and len(parts) >= 4:
                    out[int(parts[1])] = (parts[3], parts[4] if len(parts) > 4 else "")
            if rc == 0:
                break
            # A crash or a hang: the case it stopped at, then on from the next one.
            out[last] = ("crash", "the program ended with status %d in this case" % rc)
            first = last + 1
        return [o or ("crash", "not run") for o in out]

    # -- builders --

    def builders(self):
        rng = random.Random(self.args.seed + 1)
        bdir = os.path.join(self.work, "builders")
        os.makedirs(bdir)
        fams = [builder_family(rng, i) for i in range(self.args.builders)]
        kb = os.path.join(self.build, "korax")
        inc = ["-I" + os.path.join(self.root, "include"), "-I" + os.path.join(kb, "lib", "include"),
               "-I" + os.path.join(self.root, "lib"),
               "-I" + os.path.join(kb, "lib", "vocabulary"),
               "-I" + os.path.join(kb, "lib", "opgen"),
               "-I" + os.path.join(self.root, "platform", "zelk", "include"),
               "-I" + os.path.join(self.root, "platform", "ir", "include"),
               "-I" + os.path.join(self.root, "platform", "support", "include")]
        cxx = os.environ.get("CXX", "c++")

        def one(fam_text):
            fam, text = fam_text
            d = os.path.join(bdir, fam)
            os.makedirs(os.path.join(d, "korax"))
            path = os.path.join(d, fam + ".ops")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            rc, err = self.check(path)
            if rc != 0:
                return ("refused" if rc == 1 else "crash", err)
            g = subprocess.run([self.opgen, "family", "--vocabulary", self.rows, path,
                                os.path.join(d, "korax", fam + "Ops"), os.path.join(d, fam + "Ops")],
                               capture_output=True, text=True)
            if g.returncode != 0:
                return ("nofamily", g.stderr)
            with open(os.path.join(d, "tu.cpp"), "w") as f:
                f.write('#include "korax/%sOps.h"\n#include "%sOps.cpp"\n' % (fam, fam))
            c = subprocess.run([cxx, "-std=c++20", "-fsyntax-only", "-fno-exceptions", "-fno-rtti",
                                "-Wall", "-Wextra", "-Werror"] + inc + ["-I" + d,
                                                                       os.path.join(d, "tu.cpp")],
                               capture_output=True, text=True)
            if c.returncode != 0:
                first = [l for l in c.stderr.splitlines() if "error:" in l][:1]
                return ("nocompile", (first[0] if first else "") + "\n" + c.stderr[:4000])
            shutil.rmtree(d)
            return ("compiles", "")

        results = self.pmap(one, fams)
        self.write_refusals("builders", [d for st, d in results if st == "refused"])
        stats = collections.OrderedDict()
        stats["families of one or two builder statements"] = len(fams)
        stats["builder statements generated"] = sum(t.count("  builder (") for _, t in fams)
        n = collections.Counter(s for s, _ in results)
        stats["accepted by check"] = n["compiles"] + n["nocompile"] + n["nofamily"]
        stats["refused by check"] = n["refused"]
        stats["  accepted, compile"] = n["compiles"]
        stats["  accepted, do not compile"] = n["nocompile"]
        if n["nofamily"]:
            stats["accepted, but family refused"] = n["nofamily"]
        if n["crash"]:
            stats["check ended abnormally"] = n["crash"]
        for (fam, text), (s, detail) in zip(fams, results):
            if s in ("nocompile", "nofamily", "crash"):
                self.save_failure("builder-" + s, fam, text, detail)
            if s == "refused":
                shutil.rmtree(os.path.join(bdir, fam))
        return stats

    def run(self):
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.work)
        report = []
        if self.args.ops:
            report.append(("Formats (seed %d, %d operations)" % (self.args.seed, self.args.ops),
                           self.formats()))
        if self.args.builders:
            report.append(("Builders (seed %d, %d families)" % (self.args.seed,
                                                                self.args.builders),
                           self.builders()))
        lines = []
        for title, stats in report:
            lines.append(title)
            for k, v in stats.items():
                lines.append("  %-66s %d" % (k, v))
        lines.append("Refusals by message: %s/refusals-*.txt" % self.work)
        if os.path.isdir(self.failures):
            lines.append("Failures, one definition file each with what happened as comments: " +
                         self.failures)
            for kind in sorted(os.listdir(self.failures)):
                lines.append("  %-30s %d" % (kind, len(os.listdir(os.path.join(self.failures,
                                                                               kind)))))
        text = "\n".join(lines) + "\n"
        with open(os.path.join(self.work, "report.txt"), "w") as f:
            f.write(text)
        print(text, end="")
        bad = any(k.startswith("ROUND-TRIP") for _, s in report for k in s)
        return 1 if bad else 0


STATUS_TEXT = {"ok": "that read back", "noverify": "that do not verify",
               "generic": "printed in the generic form", "noparse": "whose text does not parse",
               "differs": "that read back as another operation",
               "nogeneric": "whose generic form does not read back",
               "nobytecode": "whose bytecode does not read back",
               "bad": "that could not be built", "crash": "that crashed or hung"}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--root", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--ops", type=int, default=600)
    ap.add_argument("--builders", type=int, default=150)
    ap.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    ap.add_argument("--timeout", type=int, default=600)
    return Driver(ap.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())

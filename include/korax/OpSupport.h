// What the generated declarations of the operation classes stand on: the framework's op
// classes, traits and interfaces, builders, parser and printer services, bytecode, the ZELK
// types and attributes that operations hold, and the dialect's attributes.
#pragma once

#include <optional>

#include "korax/KORAXAttributes.h"
#include "vyra/IR/ArgAndResultAttrsOpInterface.h"
#include "vyra/IR/Builders.h"
#include "vyra/IR/BytecodeOpInterface.h"
#include "vyra/IR/OpDefinition.h"
#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/SideEffectInterfaces.h"
#include "vyra/ZELK/AliasAnalysisOpInterface.h"
#include "vyra/ZELK/ConstantRangeAttr.h"
#include "vyra/ZELK/ZELKTypes.h"

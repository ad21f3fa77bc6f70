// The classes of the scaled conversions of a selected pair and of the packings into a selected
// place, which ScaledConversions2Test.cpp covers by table: the family's test in
// ScaledConversionsTest.cpp counts them with its own.
#pragma once

#include <string>
#include <vector>

namespace korax_test {

// The operation names of ScaledConversions2Test.cpp's table, in its order.
std::vector<std::string> scaledPairNames();

} // namespace korax_test

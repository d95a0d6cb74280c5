// float_text.h — floats written as the shortest decimal text that reads back to the same bits.
#pragma once

#include <string>

// Plain decimals where they are short, exponent form otherwise; the sign of zero is kept.
std::string floatText(float value);

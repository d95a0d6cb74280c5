// text_layer_table.cpp — the built-in text layers.
#include "data/text_layer_table.h"

namespace {

const TextLayer entries[] = {
    // lines 0 to 11                                                   distanceField
    {{"", "", "", "", "", "FULLQZ", "", "", "", "", "", ""}, 0},
};

}  // namespace

const TextLayerTable textLayerTable = {sizeof entries / sizeof entries[0], entries};

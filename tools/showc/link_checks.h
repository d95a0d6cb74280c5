// link_checks.h — a node's link against the values the player loads (engine/link_rules.h).
#pragma once

#include <string>

#include "tools/showc/show_model.h"

// "" when the player loads the link, else what is wrong: "link program: value 40 is not ...".
std::string linkFault(const ShowLink& link);

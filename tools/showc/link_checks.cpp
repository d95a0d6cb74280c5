// link_checks.cpp — the player's link rules applied to the tools' links.
#include "tools/showc/link_checks.h"

#include "engine/link_rules.h"

std::string linkFault(const ShowLink& link) {
  const LinkRule* rule = brokenLinkRule(link.kind, link.value);
  if (!rule) return "";
  char why[160];
  const char* word = linkKindWord(link.kind);
  return "link " + (word ? std::string(word) : std::to_string(link.kind)) + ": " +
         describeBrokenLink(*rule, link.value, why, sizeof why);
}

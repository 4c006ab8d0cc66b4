#pragma once
// Where templates and icons come from: the program's own resources, or a set
// that a test puts in their place.

#include <string>

namespace platform {

struct ResourceSet;

// The resources that templates and icons come from: the program's own
// (parsed from the embedded script) unless UseResources set others; null when
// they cannot be read, with the parser's message in `*error`.
const ResourceSet* CurrentResources(std::string* error = nullptr);
// Makes templates and icons come from another resource set (tests); null
// returns to the program's own. The set must outlive its use.
void UseResources(const ResourceSet* resources);

}  // namespace platform

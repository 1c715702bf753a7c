#pragma once

namespace General {

// Makes the program the active application, its windows in front of all others.
void BringFrontmostMe();

}  // namespace General

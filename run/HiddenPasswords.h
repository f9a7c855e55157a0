#pragma once

namespace qm::run {

// Blanks the passwords in the arguments as the process list shows them (it shows them as they are in
// memory): that of --auth USER:PASSWORD and that of --queue redis://USER:PASSWORD@HOST, in either form
// ("--auth X" and "--auth=X"). Read the arguments first.
void BlankPasswords(int argc, char** argv);

} // namespace qm::run

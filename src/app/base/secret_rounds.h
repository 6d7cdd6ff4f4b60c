#pragma once

namespace malvek {

// Key-derivation rounds of a password form made from now on. A form records its own count, so
// every form stays readable whatever this is; the program keeps ITERATIONS, and only the tests
// lower it, where the strength of a form is not what they check.
int secret_rounds();
// Clamped to what a stored form may ask for.
void set_secret_rounds(int rounds);

}  // namespace malvek

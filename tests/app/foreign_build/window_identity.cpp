// A window module's identity from another build, for the tests that the program refuses it.
extern "C" {
extern const char qm4_window_build_identity[];
const char qm4_window_build_identity[] = "another build";
}

// A build identity that no build has, for the program of another build in the tests.
#pragma once

#define QM4_BUILD_IDENTITY "another build"

// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// A use of the C++ runtime (operator new and delete from libstdc++), which
// the library's link must refuse.
#include <new>

extern "C" int kestova_cxx_runtime_probe(void) {
    int *p = new (std::nothrow) int(1);
    int v = p ? *p : 0;
    delete p;
    return v;
}

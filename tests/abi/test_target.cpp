// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// A cross build really is what it claims: compiled for its target, running
// on that processor (natively or under emulation), with the library itself
// built for it.  A toolchain that quietly built for the host, or an
// emulator that ran something else, fails here instead of passing every
// other test on the wrong target.
#include "child.h"
#include "emulation.h"

#include <kestova.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <elf.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What each target is.
struct target {
    unsigned long_bytes;    // also the size of a pointer
    bool big_endian;
    bool emulated;          // run under an emulator, not natively
    const char *machine;    // uname's machine field
    unsigned char elf_class, elf_data;
    std::uint16_t elf_machine;
};

#if defined(KESTOVA_EXPECT_ppc32)
constexpr target expected{4, true, true, "ppc", ELFCLASS32, ELFDATA2MSB, EM_PPC};
#elif defined(KESTOVA_EXPECT_i686)
// The 64-bit kernel runs the 32-bit program and says so in its machine name.
constexpr target expected{4, false, false, "x86_64", ELFCLASS32, ELFDATA2LSB, EM_386};
#elif defined(KESTOVA_EXPECT_s390x)
constexpr target expected{8, true, true, "s390x", ELFCLASS64, ELFDATA2MSB, EM_S390};
#else
#error "KESTOVA_EXPECT_<target> names the target to check"
#endif

TEST(Target, WidthOfLongAndPointers) {
    EXPECT_EQ(sizeof(long), expected.long_bytes);
    EXPECT_EQ(sizeof(unsigned long), expected.long_bytes);
    EXPECT_EQ(sizeof(void *), expected.long_bytes);
    EXPECT_EQ(sizeof(long long), 8u);
}

TEST(Target, ByteOrder) {
    volatile std::uint32_t word = 0x0a010203u;
    std::uint32_t copy = word;
    unsigned char bytes[4];
    std::memcpy(bytes, &copy, sizeof bytes);
    const unsigned char msb_first[] = {0x0a, 0x01, 0x02, 0x03};
    const unsigned char lsb_first[] = {0x03, 0x02, 0x01, 0x0a};
    EXPECT_EQ(std::memcmp(bytes, expected.big_endian ? msb_first : lsb_first, 4), 0);
    EXPECT_EQ(htonl(copy) == copy, expected.big_endian);
    EXPECT_EQ(htons(std::uint16_t(0x1234)) == 0x1234, expected.big_endian);
}

TEST(Target, RunsOnItsProcessor) {
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_STREQ(u.machine, expected.machine);
    // Every cross build starts its programs through a runner (an emulator,
    // or the i686 build's loader).
    EXPECT_TRUE(kestova_test::has_runner);
    EXPECT_EQ(kestova_test::under_emulation, expected.emulated);
}

// The 32-bit x86 build is compiled for the x87 unit, as Debian's i386
// baseline has no SSE2, so that its suite shows the time values exact
// there too: wider intermediates (FLT_EVAL_METHOD 2) and no SSE2 code.
// (Its library's code uses no SSE register: the no_sse_registers test.)
TEST(Target, FloatingPointUnit) {
#if defined(KESTOVA_EXPECT_i686)
    EXPECT_EQ(FLT_EVAL_METHOD, 2);
#if defined(__SSE2__) || defined(__SSE_MATH__)
    ADD_FAILURE() << "compiled with SSE arithmetic";
#endif
#else
    EXPECT_EQ(FLT_EVAL_METHOD, 0);
#endif
}

// The ELF header of the libkestova.so that this process actually loaded.
TEST(Target, LoadedLibraryIsBuiltForTheTarget) {
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&get_u8), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    EXPECT_NE(std::string(info.dli_fname).find("libkestova.so"), std::string::npos)
        << info.dli_fname;

    FILE *f = std::fopen(info.dli_fname, "rb");
    ASSERT_NE(f, nullptr) << info.dli_fname;
    unsigned char head[EI_NIDENT + 4] = {};
    size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    ASSERT_EQ(got, sizeof head);

    EXPECT_EQ(std::memcmp(head, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(head[EI_CLASS], expected.elf_class);
    EXPECT_EQ(head[EI_DATA], expected.elf_data);
    // e_type, then e_machine, each in the file's byte order.
    auto half = [&](int at) {
        return expected.elf_data == ELFDATA2MSB ? std::uint16_t(head[at] << 8 | head[at + 1])
                                                : std::uint16_t(head[at + 1] << 8 | head[at]);
    };
    EXPECT_EQ(half(EI_NIDENT), ET_DYN);
    EXPECT_EQ(half(EI_NIDENT + 2), expected.elf_machine);
}

// A test can start another program of the target (here this one, for one
// of its other tests): exec_target() goes through the runner.
TEST(Target, TestsStartTargetProgramsThroughTheRunner) {
    auto r = kestova_test::run_in_child([] {
        char filter[] = "--gtest_filter=Target.ByteOrder";
        char *argv[] = {program_invocation_name, filter, nullptr};
        kestova_test::exec_target(program_invocation_name, argv);
        std::printf("exec failed: %s", std::strerror(errno));
    });
    EXPECT_FALSE(r.returned) << r.out;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[       OK ] Target.ByteOrder"), std::string::npos) << r.out;
}

}  // namespace

// The big-endian build really is what it claims: compiled for 32-bit
// big-endian PowerPC, running on that processor (under emulation), with the
// library itself built for it.  A toolchain that quietly built for the host,
// or an emulator that ran something else, fails here instead of passing
// every other test on the wrong target.
#include "child.h"
#include "emulation.h"

#include <kestova.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <elf.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(Target, LongAndPointersAreThirtyTwoBits) {
    EXPECT_EQ(sizeof(long), 4u);
    EXPECT_EQ(sizeof(unsigned long), 4u);
    EXPECT_EQ(sizeof(void *), 4u);
    EXPECT_EQ(sizeof(long long), 8u);
}

TEST(Target, HostOrderIsNetworkOrder) {
    volatile std::uint32_t word = 0x0a010203u;
    std::uint32_t copy = word;
    unsigned char bytes[4];
    std::memcpy(bytes, &copy, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x0a);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x02);
    EXPECT_EQ(bytes[3], 0x03);
    EXPECT_EQ(htonl(copy), copy);
    EXPECT_EQ(htons(std::uint16_t(0x1234)), 0x1234);
}

TEST(Target, RunsOnAPowerPcProcessor) {
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_STREQ(u.machine, "ppc");
    // What the emulator cannot give is skipped here, and only here.
    EXPECT_TRUE(kestova_test::under_emulation);
}

// The ELF header of the libkestova.so that this process actually loaded.
TEST(Target, LoadedLibraryIsThirtyTwoBitBigEndianPowerPc) {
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
    EXPECT_EQ(head[EI_CLASS], ELFCLASS32);
    EXPECT_EQ(head[EI_DATA], ELFDATA2MSB);
    // e_type, then e_machine, both most significant byte first.
    EXPECT_EQ(head[EI_NIDENT + 1], ET_DYN);
    EXPECT_EQ(head[EI_NIDENT + 2], 0);
    EXPECT_EQ(head[EI_NIDENT + 3], EM_PPC);
}

// A test can start another program of the target (here this one, for one
// of its other tests): exec_target() goes through the emulator.
TEST(Target, TestsStartTargetProgramsThroughTheEmulator) {
    auto r = kestova_test::run_in_child([] {
        char filter[] = "--gtest_filter=Target.HostOrderIsNetworkOrder";
        char *argv[] = {program_invocation_name, filter, nullptr};
        kestova_test::exec_target(program_invocation_name, argv);
        std::printf("exec failed: %s", std::strerror(errno));
    });
    EXPECT_FALSE(r.returned) << r.out;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[       OK ] Target.HostOrderIsNetworkOrder"), std::string::npos) << r.out;
}

}  // namespace

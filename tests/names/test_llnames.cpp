// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The fixed link-layer tables, checked row by row and against the Linux
// kernel's own numbers from its user-space headers.
#include <kestova.h>

#include "probe.h"

#include <gtest/gtest.h>

#include <linux/if_arp.h>
#include <linux/if_ether.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using kestova_test::n2a;

struct named {
    const char *name;
    int id;
};

// The two tables, every row by the kernel's constant for its number: the
// rows named and no others.  The hardware types 787 to 799 are the Fibre
// Channel fabrics, fcfb0 to fcfb12, from ARPHRD_FCFABRIC on.
const named kernel_types[] = {
    {"generic", ARPHRD_NETROM}, {"ether", ARPHRD_ETHER}, {"eether", ARPHRD_EETHER},
    {"ax25", ARPHRD_AX25}, {"pronet", ARPHRD_PRONET}, {"chaos", ARPHRD_CHAOS},
    {"ieee802", ARPHRD_IEEE802}, {"arcnet", ARPHRD_ARCNET}, {"atalk", ARPHRD_APPLETLK},
    {"dlci", ARPHRD_DLCI}, {"atm", ARPHRD_ATM}, {"metricom", ARPHRD_METRICOM},
    {"ieee1394", ARPHRD_IEEE1394}, {"infiniband", ARPHRD_INFINIBAND}, {"slip", ARPHRD_SLIP},
    {"cslip", ARPHRD_CSLIP}, {"slip6", ARPHRD_SLIP6}, {"cslip6", ARPHRD_CSLIP6},
    {"rsrvd", ARPHRD_RSRVD}, {"adapt", ARPHRD_ADAPT}, {"rose", ARPHRD_ROSE}, {"x25", ARPHRD_X25},
    {"hwx25", ARPHRD_HWX25}, {"can", ARPHRD_CAN}, {"ppp", ARPHRD_PPP}, {"hdlc", ARPHRD_HDLC},
    {"lapb", ARPHRD_LAPB}, {"ddcmp", ARPHRD_DDCMP}, {"rawhdlc", ARPHRD_RAWHDLC},
    {"ipip", ARPHRD_TUNNEL}, {"tunnel6", ARPHRD_TUNNEL6}, {"frad", ARPHRD_FRAD},
    {"skip", ARPHRD_SKIP}, {"loopback", ARPHRD_LOOPBACK}, {"ltalk", ARPHRD_LOCALTLK},
    {"fddi", ARPHRD_FDDI}, {"bif", ARPHRD_BIF}, {"sit", ARPHRD_SIT}, {"ip/ddp", ARPHRD_IPDDP},
    {"gre", ARPHRD_IPGRE}, {"pimreg", ARPHRD_PIMREG}, {"hippi", ARPHRD_HIPPI}, {"ash", ARPHRD_ASH},
    {"econet", ARPHRD_ECONET}, {"irda", ARPHRD_IRDA}, {"fcpp", ARPHRD_FCPP}, {"fcal", ARPHRD_FCAL},
    {"fcpl", ARPHRD_FCPL}, {"tr", ARPHRD_IEEE802_TR}, {"ieee802.11", ARPHRD_IEEE80211},
    {"ieee802.11/prism", ARPHRD_IEEE80211_PRISM},
    {"ieee802.11/radiotap", ARPHRD_IEEE80211_RADIOTAP}, {"void", ARPHRD_VOID},
};
constexpr int fabric_types = 13;

// "ipv4" is the second name of ETH_P_IP and never printed.
const named kernel_protocols[] = {
    {"loop", ETH_P_LOOP}, {"pup", ETH_P_PUP}, {"pupat", ETH_P_PUPAT}, {"ip", ETH_P_IP},
    {"x25", ETH_P_X25}, {"arp", ETH_P_ARP}, {"bpq", ETH_P_BPQ}, {"ieeepup", ETH_P_IEEEPUP},
    {"ieeepupat", ETH_P_IEEEPUPAT}, {"dec", ETH_P_DEC}, {"dna_dl", ETH_P_DNA_DL},
    {"dna_rc", ETH_P_DNA_RC}, {"dna_rt", ETH_P_DNA_RT}, {"lat", ETH_P_LAT}, {"diag", ETH_P_DIAG},
    {"cust", ETH_P_CUST}, {"sca", ETH_P_SCA}, {"rarp", ETH_P_RARP}, {"atalk", ETH_P_ATALK},
    {"aarp", ETH_P_AARP}, {"ipx", ETH_P_IPX}, {"ipv6", ETH_P_IPV6}, {"ppp_disc", ETH_P_PPP_DISC},
    {"ppp_ses", ETH_P_PPP_SES}, {"atmmpoa", ETH_P_ATMMPOA}, {"atmfate", ETH_P_ATMFATE},
    {"802_3", ETH_P_802_3}, {"ax25", ETH_P_AX25}, {"all", ETH_P_ALL}, {"802_2", ETH_P_802_2},
    {"snap", ETH_P_SNAP}, {"ddcmp", ETH_P_DDCMP}, {"wan_ppp", ETH_P_WAN_PPP},
    {"ppp_mp", ETH_P_PPP_MP}, {"localtalk", ETH_P_LOCALTALK}, {"can", ETH_P_CAN},
    {"ppptalk", ETH_P_PPPTALK}, {"tr_802_2", ETH_P_TR_802_2}, {"mobitex", ETH_P_MOBITEX},
    {"control", ETH_P_CONTROL}, {"irda", ETH_P_IRDA}, {"econet", ETH_P_ECONET},
    {"tipc", ETH_P_TIPC}, {"aoe", ETH_P_AOE}, {"802.1Q", ETH_P_8021Q},
};

TEST(LinkNames, TypeNumbersAreTheKernels) {
    for (const auto &t : kernel_types) EXPECT_EQ(n2a(ll_type_n2a, t.id), t.name) << t.id;
    for (int i = 0; i < fabric_types; ++i)
        EXPECT_EQ(n2a(ll_type_n2a, ARPHRD_FCFABRIC + i), "fcfb" + std::to_string(i));
}

TEST(LinkNames, ProtocolNumbersAreTheKernels) {
    for (const auto &p : kernel_protocols) {
        uint16_t id = 0;
        EXPECT_EQ(ll_proto_a2n(&id, p.name), 0) << p.name;
        EXPECT_EQ(id, p.id) << p.name;
        EXPECT_EQ(n2a(ll_proto_n2a, p.id), p.name);
    }
}

// Exactly the rows of the two tables have names; all other numbers print
// in brackets.
TEST(LinkNames, TablesHoldTheseRowsAndNoOthers) {
    std::map<int, std::string> types, protocols;
    for (const auto &t : kernel_types) EXPECT_TRUE(types.emplace(t.id, t.name).second) << t.name;
    for (int i = 0; i < fabric_types; ++i) types[ARPHRD_FCFABRIC + i] = "fcfb" + std::to_string(i);
    for (const auto &p : kernel_protocols)
        EXPECT_TRUE(protocols.emplace(p.id, p.name).second) << p.name;
    for (int id = -2; id <= 65537; ++id) {
        std::string bracketed = "buf:[" + std::to_string(id) + "]";
        auto t = types.find(id);
        ASSERT_EQ(n2a(ll_type_n2a, id), t == types.end() ? bracketed : t->second);
        auto p = protocols.find(id);
        ASSERT_EQ(n2a(ll_proto_n2a, id), p == protocols.end() ? bracketed : p->second);
    }
    for (int id : {INT32_MIN, -65535, 131071, INT32_MAX}) {
        EXPECT_EQ(n2a(ll_type_n2a, id), "buf:[" + std::to_string(id) + "]");
        EXPECT_EQ(n2a(ll_proto_n2a, id), "buf:[" + std::to_string(id) + "]");
    }
}

TEST(LinkNames, NumbersInBracketsAreCutToTheBuffer) {
    EXPECT_EQ(n2a(ll_type_n2a, 9), "buf:[9]");
    EXPECT_EQ(n2a(ll_type_n2a, 65534), "buf:[65534]");
    EXPECT_EQ(n2a(ll_type_n2a, -1), "buf:[-1]");
    EXPECT_EQ(n2a(ll_type_n2a, 65534, 4), "buf:[65");
    EXPECT_EQ(n2a(ll_proto_n2a, 0x88cc), "buf:[35020]");
    EXPECT_EQ(n2a(ll_proto_n2a, 0x88cc, 1), "buf:");
    EXPECT_EQ(n2a(ll_proto_n2a, 0x88cc, 0), "buf");
    EXPECT_EQ(n2a(ll_proto_n2a, 0x88cc, -5), "buf");
}

TEST(LinkNames, ProtocolNamesAndNumbersFromText) {
    struct row {
        const char *text;
        int ret;
        uint16_t id;
    } rows[] = {
        {"ip", 0, 0x0800},      {"ipv4", 0, 0x0800},     {"IP", 0, 0x0800},
        {"IPv6", 0, 0x86dd},    {"802.1q", 0, 0x8100},   {"802_3", 0, 1},
        {"802", 0, 802},        {"0x88cc", 0, 0x88cc},   {"0X88CC", 0, 0x88cc},
        {"65535", 0, 65535},    {"010", 0, 8},           {" 12", 0, 12},
        {"all", 0, 3},          {"ALL", 0, 3},           {"Econet", 0, 0x18},
        {"65536", -1, 0},       {"", -1, 0},             {"ipv5", -1, 0},
        {"ip ", -1, 0},         {"-1", -1, 0},           {"0x", -1, 0},
        {"12 ", -1, 0},         {"802.1", -1, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        uint16_t id = 0x5a5a;
        EXPECT_EQ(ll_proto_a2n(&id, r.text), r.ret);
        EXPECT_EQ(id, r.ret == 0 ? r.id : 0x5a5a);
    }
}

// The number is a host integer: 0x0800 for "ip" on every host, the value a
// caller compares with ETH_P_IP or converts with htons itself.
TEST(LinkNames, ProtocolNumbersAreHostIntegers) {
    uint16_t id = 0;
    ASSERT_EQ(ll_proto_a2n(&id, "ip"), 0);
    EXPECT_EQ(id, 0x0800);
    EXPECT_EQ(n2a(ll_proto_n2a, 0x0800), "ip");
    EXPECT_EQ(n2a(ll_proto_n2a, 0x0008), "ppp_mp");
}

// ll_proto_a2n against the walk over the names it replaces: each name
// compared with the word ignoring ASCII case, else the word as get_u16
// reads it in base 0.  The names are those the numbers print as, and
// "ipv4", the one name whose number prints as another.  Words: the names
// in mixed case, changed by a byte, cut, extended, and numbers.
TEST(LinkNames, ProtocolNameSearchAgreesWithTheWalk) {
    std::vector<std::pair<std::string, uint16_t>> names{{"ipv4", 0x0800}};
    for (int id = 0; id <= 0xffff; ++id) {
        const std::string n = n2a(ll_proto_n2a, id);
        if (n.rfind("buf:", 0) != 0) names.emplace_back(n, uint16_t(id));
    }
    ASSERT_EQ(names.size(), 46u);
    auto fold = [](std::string w) {
        for (auto &c : w)
            if (c >= 'A' && c <= 'Z') c = char(c | 0x20);
        return w;
    };
    auto walk = [&](const std::string &w, uint16_t *id) {
        for (const auto &[name, number] : names)
            if (fold(name) == fold(w)) {
                *id = number;
                return 0;
            }
        return get_u16(id, w.c_str(), 0);
    };
    std::mt19937 r(46);
    static const char bytes[] = "aAiIpPxX_.0123\xc4\xb0\xe9";
    int named = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string w = names[r() % names.size()].first;
        for (auto &c : w)
            if (r() % 2 && c >= 'a' && c <= 'z') c = char(c - 32);
        switch (r() % 6) {
        case 0: if (!w.empty()) w[r() % w.size()] = bytes[r() % (sizeof bytes - 1)]; break;
        case 1: w.resize(r() % (w.size() + 1)); break;
        case 2: w += bytes[r() % (sizeof bytes - 1)]; break;
        case 3: w = (r() % 2 ? "0x" : "") + std::to_string(r() % 70000); break;
        default: break;
        }
        uint16_t want = 7, got = 7;
        const int want_r = walk(w, &want);
        ASSERT_EQ(ll_proto_a2n(&got, w.c_str()), want_r) << testing::PrintToString(w);
        ASSERT_EQ(got, want) << testing::PrintToString(w);
        named += want_r == 0 && !w.empty() && !(w[0] >= '0' && w[0] <= '9');
    }
    EXPECT_GT(named, 50000);
}

}  // namespace

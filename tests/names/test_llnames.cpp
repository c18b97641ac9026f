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

// Hardware types by the kernel's constants, where the kernel has one.
const named kernel_types[] = {
#ifdef ARPHRD_NETROM
    {"generic", ARPHRD_NETROM},
#endif
#ifdef ARPHRD_ETHER
    {"ether", ARPHRD_ETHER},
#endif
#ifdef ARPHRD_EETHER
    {"eether", ARPHRD_EETHER},
#endif
#ifdef ARPHRD_AX25
    {"ax25", ARPHRD_AX25},
#endif
#ifdef ARPHRD_PRONET
    {"pronet", ARPHRD_PRONET},
#endif
#ifdef ARPHRD_CHAOS
    {"chaos", ARPHRD_CHAOS},
#endif
#ifdef ARPHRD_IEEE802
    {"ieee802", ARPHRD_IEEE802},
#endif
#ifdef ARPHRD_ARCNET
    {"arcnet", ARPHRD_ARCNET},
#endif
#ifdef ARPHRD_APPLETLK
    {"atalk", ARPHRD_APPLETLK},
#endif
#ifdef ARPHRD_DLCI
    {"dlci", ARPHRD_DLCI},
#endif
#ifdef ARPHRD_ATM
    {"atm", ARPHRD_ATM},
#endif
#ifdef ARPHRD_METRICOM
    {"metricom", ARPHRD_METRICOM},
#endif
#ifdef ARPHRD_IEEE1394
    {"ieee1394", ARPHRD_IEEE1394},
#endif
#ifdef ARPHRD_INFINIBAND
    {"infiniband", ARPHRD_INFINIBAND},
#endif
#ifdef ARPHRD_SLIP
    {"slip", ARPHRD_SLIP},
#endif
#ifdef ARPHRD_CSLIP
    {"cslip", ARPHRD_CSLIP},
#endif
#ifdef ARPHRD_SLIP6
    {"slip6", ARPHRD_SLIP6},
#endif
#ifdef ARPHRD_CSLIP6
    {"cslip6", ARPHRD_CSLIP6},
#endif
#ifdef ARPHRD_RSRVD
    {"rsrvd", ARPHRD_RSRVD},
#endif
#ifdef ARPHRD_ADAPT
    {"adapt", ARPHRD_ADAPT},
#endif
#ifdef ARPHRD_ROSE
    {"rose", ARPHRD_ROSE},
#endif
#ifdef ARPHRD_X25
    {"x25", ARPHRD_X25},
#endif
#ifdef ARPHRD_HWX25
    {"hwx25", ARPHRD_HWX25},
#endif
#ifdef ARPHRD_CAN
    {"can", ARPHRD_CAN},
#endif
#ifdef ARPHRD_PPP
    {"ppp", ARPHRD_PPP},
#endif
#ifdef ARPHRD_HDLC
    {"hdlc", ARPHRD_HDLC},
#endif
#ifdef ARPHRD_LAPB
    {"lapb", ARPHRD_LAPB},
#endif
#ifdef ARPHRD_DDCMP
    {"ddcmp", ARPHRD_DDCMP},
#endif
#ifdef ARPHRD_RAWHDLC
    {"rawhdlc", ARPHRD_RAWHDLC},
#endif
#ifdef ARPHRD_TUNNEL
    {"ipip", ARPHRD_TUNNEL},
#endif
#ifdef ARPHRD_TUNNEL6
    {"tunnel6", ARPHRD_TUNNEL6},
#endif
#ifdef ARPHRD_FRAD
    {"frad", ARPHRD_FRAD},
#endif
#ifdef ARPHRD_SKIP
    {"skip", ARPHRD_SKIP},
#endif
#ifdef ARPHRD_LOOPBACK
    {"loopback", ARPHRD_LOOPBACK},
#endif
#ifdef ARPHRD_LOCALTLK
    {"ltalk", ARPHRD_LOCALTLK},
#endif
#ifdef ARPHRD_FDDI
    {"fddi", ARPHRD_FDDI},
#endif
#ifdef ARPHRD_BIF
    {"bif", ARPHRD_BIF},
#endif
#ifdef ARPHRD_SIT
    {"sit", ARPHRD_SIT},
#endif
#ifdef ARPHRD_IPDDP
    {"ip/ddp", ARPHRD_IPDDP},
#endif
#ifdef ARPHRD_IPGRE
    {"gre", ARPHRD_IPGRE},
#endif
#ifdef ARPHRD_PIMREG
    {"pimreg", ARPHRD_PIMREG},
#endif
#ifdef ARPHRD_HIPPI
    {"hippi", ARPHRD_HIPPI},
#endif
#ifdef ARPHRD_ASH
    {"ash", ARPHRD_ASH},
#endif
#ifdef ARPHRD_ECONET
    {"econet", ARPHRD_ECONET},
#endif
#ifdef ARPHRD_IRDA
    {"irda", ARPHRD_IRDA},
#endif
#ifdef ARPHRD_FCPP
    {"fcpp", ARPHRD_FCPP},
#endif
#ifdef ARPHRD_FCAL
    {"fcal", ARPHRD_FCAL},
#endif
#ifdef ARPHRD_FCPL
    {"fcpl", ARPHRD_FCPL},
#endif
#ifdef ARPHRD_FCFABRIC
    {"fcfb0", ARPHRD_FCFABRIC},
#endif
#ifdef ARPHRD_IEEE802_TR
    {"tr", ARPHRD_IEEE802_TR},
#endif
#ifdef ARPHRD_IEEE80211
    {"ieee802.11", ARPHRD_IEEE80211},
#endif
#ifdef ARPHRD_IEEE80211_PRISM
    {"ieee802.11/prism", ARPHRD_IEEE80211_PRISM},
#endif
#ifdef ARPHRD_IEEE80211_RADIOTAP
    {"ieee802.11/radiotap", ARPHRD_IEEE80211_RADIOTAP},
#endif
#ifdef ARPHRD_VOID
    {"void", ARPHRD_VOID},
#endif
};

// Protocols by the kernel's constants.  "ipv4" is the second name of
// ETH_P_IP and never printed.
const named kernel_protocols[] = {
#ifdef ETH_P_LOOP
    {"loop", ETH_P_LOOP},
#endif
#ifdef ETH_P_PUP
    {"pup", ETH_P_PUP},
#endif
#ifdef ETH_P_PUPAT
    {"pupat", ETH_P_PUPAT},
#endif
#ifdef ETH_P_IP
    {"ip", ETH_P_IP},
#endif
#ifdef ETH_P_X25
    {"x25", ETH_P_X25},
#endif
#ifdef ETH_P_ARP
    {"arp", ETH_P_ARP},
#endif
#ifdef ETH_P_BPQ
    {"bpq", ETH_P_BPQ},
#endif
#ifdef ETH_P_IEEEPUP
    {"ieeepup", ETH_P_IEEEPUP},
#endif
#ifdef ETH_P_IEEEPUPAT
    {"ieeepupat", ETH_P_IEEEPUPAT},
#endif
#ifdef ETH_P_DEC
    {"dec", ETH_P_DEC},
#endif
#ifdef ETH_P_DNA_DL
    {"dna_dl", ETH_P_DNA_DL},
#endif
#ifdef ETH_P_DNA_RC
    {"dna_rc", ETH_P_DNA_RC},
#endif
#ifdef ETH_P_DNA_RT
    {"dna_rt", ETH_P_DNA_RT},
#endif
#ifdef ETH_P_LAT
    {"lat", ETH_P_LAT},
#endif
#ifdef ETH_P_DIAG
    {"diag", ETH_P_DIAG},
#endif
#ifdef ETH_P_CUST
    {"cust", ETH_P_CUST},
#endif
#ifdef ETH_P_SCA
    {"sca", ETH_P_SCA},
#endif
#ifdef ETH_P_RARP
    {"rarp", ETH_P_RARP},
#endif
#ifdef ETH_P_ATALK
    {"atalk", ETH_P_ATALK},
#endif
#ifdef ETH_P_AARP
    {"aarp", ETH_P_AARP},
#endif
#ifdef ETH_P_IPX
    {"ipx", ETH_P_IPX},
#endif
#ifdef ETH_P_IPV6
    {"ipv6", ETH_P_IPV6},
#endif
#ifdef ETH_P_PPP_DISC
    {"ppp_disc", ETH_P_PPP_DISC},
#endif
#ifdef ETH_P_PPP_SES
    {"ppp_ses", ETH_P_PPP_SES},
#endif
#ifdef ETH_P_ATMMPOA
    {"atmmpoa", ETH_P_ATMMPOA},
#endif
#ifdef ETH_P_ATMFATE
    {"atmfate", ETH_P_ATMFATE},
#endif
#ifdef ETH_P_802_3
    {"802_3", ETH_P_802_3},
#endif
#ifdef ETH_P_AX25
    {"ax25", ETH_P_AX25},
#endif
#ifdef ETH_P_ALL
    {"all", ETH_P_ALL},
#endif
#ifdef ETH_P_802_2
    {"802_2", ETH_P_802_2},
#endif
#ifdef ETH_P_SNAP
    {"snap", ETH_P_SNAP},
#endif
#ifdef ETH_P_DDCMP
    {"ddcmp", ETH_P_DDCMP},
#endif
#ifdef ETH_P_WAN_PPP
    {"wan_ppp", ETH_P_WAN_PPP},
#endif
#ifdef ETH_P_PPP_MP
    {"ppp_mp", ETH_P_PPP_MP},
#endif
#ifdef ETH_P_LOCALTALK
    {"localtalk", ETH_P_LOCALTALK},
#endif
#ifdef ETH_P_CAN
    {"can", ETH_P_CAN},
#endif
#ifdef ETH_P_PPPTALK
    {"ppptalk", ETH_P_PPPTALK},
#endif
#ifdef ETH_P_TR_802_2
    {"tr_802_2", ETH_P_TR_802_2},
#endif
#ifdef ETH_P_MOBITEX
    {"mobitex", ETH_P_MOBITEX},
#endif
#ifdef ETH_P_CONTROL
    {"control", ETH_P_CONTROL},
#endif
#ifdef ETH_P_IRDA
    {"irda", ETH_P_IRDA},
#endif
#ifdef ETH_P_ECONET
    {"econet", ETH_P_ECONET},
#endif
#ifdef ETH_P_TIPC
    {"tipc", ETH_P_TIPC},
#endif
#ifdef ETH_P_AOE
    {"aoe", ETH_P_AOE},
#endif
#ifdef ETH_P_8021Q
    {"802.1Q", ETH_P_8021Q},
#endif
};

TEST(LinkNames, TypeNumbersAreTheKernels) {
    for (const auto &t : kernel_types) EXPECT_EQ(n2a(ll_type_n2a, t.id), t.name) << t.id;
}

TEST(LinkNames, ProtocolNumbersAreTheKernels) {
    for (const auto &p : kernel_protocols) {
        uint16_t id = 0;
        EXPECT_EQ(ll_proto_a2n(&id, p.name), 0) << p.name;
        EXPECT_EQ(id, p.id) << p.name;
        EXPECT_EQ(n2a(ll_proto_n2a, p.id), p.name);
    }
}

// Every number of the two tables, with the rows the kernel has no constant
// for: exactly these have names, all others print in brackets.
TEST(LinkNames, TablesHoldTheseRowsAndNoOthers) {
    std::map<int, std::string> types{
        {0, "generic"}, {1, "ether"}, {2, "eether"}, {3, "ax25"}, {4, "pronet"},
        {5, "chaos"}, {6, "ieee802"}, {7, "arcnet"}, {8, "atalk"}, {15, "dlci"},
        {19, "atm"}, {23, "metricom"}, {24, "ieee1394"}, {32, "infiniband"},
        {256, "slip"}, {257, "cslip"}, {258, "slip6"}, {259, "cslip6"}, {260, "rsrvd"},
        {264, "adapt"}, {270, "rose"}, {271, "x25"}, {272, "hwx25"}, {280, "can"},
        {512, "ppp"}, {513, "hdlc"}, {516, "lapb"}, {517, "ddcmp"}, {518, "rawhdlc"},
        {768, "ipip"}, {769, "tunnel6"}, {770, "frad"}, {771, "skip"}, {772, "loopback"},
        {773, "ltalk"}, {774, "fddi"}, {775, "bif"}, {776, "sit"}, {777, "ip/ddp"},
        {778, "gre"}, {779, "pimreg"}, {780, "hippi"}, {781, "ash"}, {782, "econet"},
        {783, "irda"}, {784, "fcpp"}, {785, "fcal"}, {786, "fcpl"}, {800, "tr"},
        {801, "ieee802.11"}, {802, "ieee802.11/prism"}, {803, "ieee802.11/radiotap"},
        {65535, "void"},
    };
    for (int i = 0; i <= 12; ++i) types[787 + i] = "fcfb" + std::to_string(i);
    std::map<int, std::string> protocols{
        {0x0060, "loop"}, {0x0200, "pup"}, {0x0201, "pupat"}, {0x0800, "ip"},
        {0x0805, "x25"}, {0x0806, "arp"}, {0x08ff, "bpq"}, {0x0a00, "ieeepup"},
        {0x0a01, "ieeepupat"}, {0x6000, "dec"}, {0x6001, "dna_dl"}, {0x6002, "dna_rc"},
        {0x6003, "dna_rt"}, {0x6004, "lat"}, {0x6005, "diag"}, {0x6006, "cust"},
        {0x6007, "sca"}, {0x8035, "rarp"}, {0x809b, "atalk"}, {0x80f3, "aarp"},
        {0x8137, "ipx"}, {0x86dd, "ipv6"}, {0x8863, "ppp_disc"}, {0x8864, "ppp_ses"},
        {0x884c, "atmmpoa"}, {0x8884, "atmfate"}, {0x0001, "802_3"}, {0x0002, "ax25"},
        {0x0003, "all"}, {0x0004, "802_2"}, {0x0005, "snap"}, {0x0006, "ddcmp"},
        {0x0007, "wan_ppp"}, {0x0008, "ppp_mp"}, {0x0009, "localtalk"}, {0x000c, "can"},
        {0x0010, "ppptalk"}, {0x0011, "tr_802_2"}, {0x0015, "mobitex"},
        {0x0016, "control"}, {0x0017, "irda"}, {0x0018, "econet"}, {0x88ca, "tipc"},
        {0x88a2, "aoe"}, {0x8100, "802.1Q"},
    };
    // Each name converts back to its number ("ipv4" is the one extra name).
    for (const auto &[id, name] : protocols) {
        uint16_t got = 0;
        EXPECT_EQ(ll_proto_a2n(&got, name.c_str()), 0) << name;
        EXPECT_EQ(got, id) << name;
    }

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

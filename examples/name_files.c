/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/* Points the library at a directory of its own, with a drop-in, and lists
 * route protocols 3 to 5 after kestova_load_names. */
#define _XOPEN_SOURCE 700 /* mkdtemp */

#include <kestova.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Writes two small name files under a fresh temporary directory, makes the library read them,
   prints the names it then gives, and deletes everything again. */
static int put(const char *dir, const char *name, const char *text) {
    char path[512];
    FILE *f;
    snprintf(path, sizeof path, "%s/%s", dir, name);
    f = fopen(path, "w");
    /* Buffered text may reach the disk only at fclose, so its result counts too. */
    return f != NULL && fputs(text, f) >= 0 && fclose(f) == 0 ? 0 : -1;
}

int main(void) {
    /* mkdtemp overwrites the X's in place, so this must be a writable array. */
    char dir[] = "/tmp/name_files-XXXXXX", sub[512], buf[16];
    int id;
    unsigned loaded;
    if (mkdtemp(dir) == NULL) return 1;
    snprintf(sub, sizeof sub, "%s/rt_protos.d", dir);
    if (mkdir(sub, 0755) != 0 || put(dir, "rt_protos", "4 mystatic\n") != 0 ||
        put(dir, "rt_protos.d/50-lab.conf", "5 lab\n") != 0)
        return 1;

    if (kestova_set_confdir(dir) != 0 || kestova_set_vendordir("") != 0) return 1;
    loaded = kestova_load_names(KESTOVA_TABLE_BIT(KESTOVA_TABLE_RTPROTOS));
    printf("loaded: %s\n", loaded == KESTOVA_TABLE_BIT(KESTOVA_TABLE_RTPROTOS) ? "rt_protos" : "?");
    /* 4 comes from rt_protos and 5 from the drop-in; 3 is in neither. */
    for (id = 3; id <= 5; id++) printf("%d %s\n", id, rtnl_rtprot_n2a(id, buf, sizeof buf));
    /* A refusal is only printed, so the cleanup still runs. */
    if (kestova_set_confdir("/etc") != 0)
        printf("kestova_set_confdir: %s\n", errno == EBUSY ? "EBUSY" : strerror(errno));

    /* rmdir needs an empty directory, hence contents first. */
    snprintf(sub, sizeof sub, "%s/rt_protos.d/50-lab.conf", dir);
    remove(sub);
    snprintf(sub, sizeof sub, "%s/rt_protos.d", dir);
    rmdir(sub);
    snprintf(sub, sizeof sub, "%s/rt_protos", dir);
    remove(sub);
    rmdir(dir);
    return 0;
}

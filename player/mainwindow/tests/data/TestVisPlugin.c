/* A visualization plug-in that only names itself: the start of the module record (version 0,
 * a name, flags, then the entry points, all left empty). */
struct VisModuleRecord {
    unsigned int version;
    const char* name;
    unsigned int flags;
    void (*init)(void);
    int (*render)(unsigned int*, int, int, int, void*);
    int (*saveSettings)(char*);
    int (*loadSettings)(char*);
};

static struct VisModuleRecord record = {0, "Test Scope", 0, 0, 0, 0, 0};

__attribute__((visibility("default"))) struct VisModuleRecord* QueryModule(void) {
    return &record;
}

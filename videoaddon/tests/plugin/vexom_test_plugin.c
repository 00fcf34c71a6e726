/* A decoder plug-in for the tests of VEXOM_LoadPlugin: it exports both entries the add-on looks
 * for, VEXOM_PlgSDK with eight rows and DllGetClassObject. */
#include "orvel/vexom.h"

#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static int getClassObject(const void* clsid, const void* iid, void** object) {
    (void)clsid;
    (void)iid;
    if (object)
        *object = 0;
    return -1;
}

EXPORT int DllGetClassObject(const void* clsid, const void* iid, void** object) {
    return getClassObject(clsid, iid, object);
}

EXPORT const VEXOM_PLGSDK* VEXOM_PlgSDK(void) {
    static VEXOM_PLGSDK block;
    static const wchar_t* names[8] = {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H"};
    memset(&block, 0, sizeof block);
    for (int i = 0; i < 8; ++i) {
        block.entries[i].name = names[i];
        block.entries[i].clsid[0] = (uint8_t)i;
        block.entries[i].getClassObject = getClassObject;
    }
    block.count = 8;
    return &block;
}

/*
 * Sets up and releases a list of save names; VxNameListInit must run before the list is used, as
 * it installs the handler table and gives every slot the empty-slot text.
 */
#include "gameb/frontend/namelist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/frontend/saves.h"
#include "gameb/frontend/textlist.h"
#include "gameb/platform/datalift.h"

VX_NS_BEGIN

const VxNameListVtbl g_vxNameListVtbl = {
    VxVt55A10DeleteDtor,     VxFileScanTrailers_10055D40, vx_vthunk_VxFileCountMatching,
    VxSaveNextName_10055F40, vx_vthunk_VxSeasonNamesWrite, vx_vthunk_VxSeasonNameRead,
    vx_vthunk_VxSaveSlotNameSet_10055C50,
};

void VxVtInit55A30(VxNameList* list) { list->vtbl = &g_vxNameListVtbl; }

void VxNameListInit(VxNameList* list) {
  VxVtInit55A30(list);
  memset(list->names, 0, sizeof list->names);
  for (char* name : list->names) snprintf(name, VX_NAME_LEN, "%s", g_aVxEmptySlotText);
}

void VxVt55A10DeleteDtor(VxNameList* list, int32_t flag) {
  list->vtbl = &g_vxNameListVtbl;
  // Bit 0 asks for the memory back, so set it only for a list that came from malloc.
  if (flag & 1) free(list);
}

VX_NS_END

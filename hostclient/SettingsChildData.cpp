/*
 * Finds the analysis child in a data file's child list by its registry type id, asks it for its
 * settings face and reads the source-channel reference.
 */
#include "hostclient/SettingsChildData.h"

#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostChildDataList.h"

namespace NX {

unsigned long GetSettingsChildTypeId()
{
    return TypeIdClass<&kSettingsChildDataType, 0>::GetTypeId();
}

HRESULT ReadSourceRef(IHostDataFile* dataFile, LONGLONG* reference) noexcept
{
    if (!dataFile || !reference)
        return S_FALSE;
    try {
        // Inside the try, as the registry lookup can throw and this function is noexcept.
        const unsigned long typeId = GetSettingsChildTypeId();
        ComRef<IHostChildDataList> list;
        if (FAILED(dataFile->GetChildDataList(list.Out())) || !list)
            return S_FALSE;
        ComRef<IUnknown> found;
        // Any answer but S_OK, a failure code too, counts as no child yet.
        if (list->FindChild(0, typeId, found.Out()) != S_OK || !found) {
            *reference = kNoSourceRef.ToBits();
            return S_OK;
        }
        ComRef<INXSettingsChildData> settings;
        if (FAILED(found->QueryInterface(IID_INXSettingsChildData, settings.OutVoid())) || !settings)
            return S_FALSE;
        // Read into a local, so that a failing call leaves *reference as it was.
        LONGLONG read = *reference;
        if (FAILED(settings->GetSourceRef(&read)))
            return S_FALSE;
        *reference = read;
        return S_OK;
    } catch (...) {
        // The type registry out of reach: the caller keeps what it had.
        return S_FALSE;
    }
}

} // namespace NX

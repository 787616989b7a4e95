/*
 * Registers the current user's toast activator in two places: a registry value with the command
 * that starts the program for the activator's class id, and a Start-menu shortcut whose properties
 * carry the app user model id and, when given, that class id. makeLink creates one shell link
 * object and takes its link, file and property-store interfaces together. EnsureStartMenuShortcut
 * reads the existing file through them, asks ShortcutNeedsWriting, and only then builds and saves
 * a fresh shortcut. Property owns each PROPVARIANT so that the CoTaskMemAlloc copies are freed on
 * every path.
 */
#include "platform/windows/toast_registration.h"

#include "platform/windows/toast_activator.h"
#include "platform/windows/winrt_abi.h"

#include <objbase.h>
#include <objidl.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <optional>
#include <vector>

namespace velmora::windows {

namespace {

// The shell's ids, as its headers publish them; declared here so that no
// GUID library is needed.
constexpr GUID kClsidShellLink = {0x00021401, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidShellLink = {0x000214f9, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidPersistFile = {0x0000010b, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidPropertyStore = {0x886d8eeb, 0x8cf2, 0x4446, {0x8d, 0x02, 0xcd, 0xba, 0x1d, 0xbd, 0xcf, 0x99}};
constexpr GUID kFolderPrograms = {0xa77f5d77, 0x2e2b, 0x44c3, {0xa6, 0xa2, 0xab, 0xa6, 0x01, 0x05, 0x4a, 0x51}};
// System.AppUserModel.ID and System.AppUserModel.ToastActivatorCLSID.
constexpr GUID kAppUserModelProperties = {0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}};
constexpr PROPERTYKEY kAppUserModelIdKey = {kAppUserModelProperties, 5};
constexpr PROPERTYKEY kToastActivatorKey = {kAppUserModelProperties, 26};

// A shortcut object with the two other faces used here.
struct Link {
    Com<IShellLinkW> link;
    Com<IPersistFile> file;
    Com<IPropertyStore> properties;
};

// Stops at the first failing step and returns its HRESULT; pointers already filled stay owned by
// `made`, so only a success means all three can be used.
HRESULT makeLink(Link &made)
{
    HRESULT hr = CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLink, made.link.putVoid());
    if (SUCCEEDED(hr))
        hr = made.link->QueryInterface(kIidPersistFile, made.file.putVoid());
    if (SUCCEEDED(hr))
        hr = made.link->QueryInterface(kIidPropertyStore, made.properties.putVoid());
    return hr;
}

// Owns a PROPVARIANT and clears it however the scope ends.
class Property {
public:
    Property() { PropVariantInit(&value); }
    ~Property() { PropVariantClear(&value); }
    Property(const Property &) = delete;
    Property &operator=(const Property &) = delete;

    PROPVARIANT value;
};

std::optional<ShortcutValues> readShortcut(const std::wstring &path)
{
    Link found;
    if (FAILED(makeLink(found)) || FAILED(found.file->Load(path.c_str(), STGM_READ)))
        return std::nullopt;
    ShortcutValues values;
    // Room for the longest Win32 path, 32767 characters plus the terminator.
    std::vector<wchar_t> target(32768, L'\0');
    if (SUCCEEDED(found.link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH)))
        values.target = target.data();
    Property id;
    // A value of another type or a null string leaves appUserModelId empty, as for a shortcut
    // without the property.
    if (SUCCEEDED(found.properties->GetValue(kAppUserModelIdKey, &id.value)) && id.value.vt == VT_LPWSTR &&
        id.value.pwszVal)
        values.appUserModelId = id.value.pwszVal;
    Property activator;
    if (SUCCEEDED(found.properties->GetValue(kToastActivatorKey, &activator.value)) &&
        activator.value.vt == VT_CLSID && activator.value.puuid)
        values.toastActivator = ClassIdOf(*activator.value.puuid);
    return values;
}

HRESULT setText(IPropertyStore *store, const PROPERTYKEY &key, const std::wstring &text)
{
    // Declared before the copy so that its destructor frees the copy on every return; SetValue
    // copies the value it is given.
    Property property;
    // Includes the terminator: "ab" gives (2 + 1) * 2 = 6 bytes with 16-bit wchar_t.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto *copy = static_cast<wchar_t *>(CoTaskMemAlloc(bytes));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, text.c_str(), bytes);
    property.value.vt = VT_LPWSTR;
    property.value.pwszVal = copy;
    return store->SetValue(key, property.value);
}

HRESULT setClassId(IPropertyStore *store, const PROPERTYKEY &key, const ClassId &id)
{
    Property property;
    auto *copy = static_cast<CLSID *>(CoTaskMemAlloc(sizeof(CLSID)));
    if (!copy)
        return E_OUTOFMEMORY;
    *copy = ComClassId(id);
    property.value.vt = VT_CLSID;
    property.value.puuid = copy;
    return store->SetValue(key, property.value);
}

HRESULT writeShortcut(const std::wstring &path, const ShortcutValues &wanted)
{
    // A fresh shortcut: nothing of one that was wrong is kept.
    Link made;
    HRESULT hr = makeLink(made);
    if (SUCCEEDED(hr))
        hr = made.link->SetPath(wanted.target.c_str());
    if (SUCCEEDED(hr))
        hr = setText(made.properties.get(), kAppUserModelIdKey, wanted.appUserModelId);
    // Without an activator the new shortcut has no such property at all.
    if (SUCCEEDED(hr) && wanted.toastActivator)
        hr = setClassId(made.properties.get(), kToastActivatorKey, *wanted.toastActivator);
    // The set values reach the saved file only after Commit.
    if (SUCCEEDED(hr))
        hr = made.properties->Commit();
    if (SUCCEEDED(hr))
        hr = made.file->Save(path.c_str(), TRUE);
    return hr;
}

} // namespace

bool RegisterToastServer(const ClassId &classId, const std::wstring &command)
{
    // RegSetKeyValueW creates any missing keys on this path; the null value name writes the key's
    // default value.
    const std::wstring key = L"Software\\Classes\\CLSID\\" + ClassIdText(classId) + L"\\LocalServer32";
    // Counted in bytes with the terminator: a 10-character command gives (10 + 1) * 2 = 22.
    const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, command.c_str(), bytes) ==
           ERROR_SUCCESS;
}

long EnsureStartMenuShortcut(const std::wstring &name, const ShortcutValues &wanted)
{
    PWSTR folder = nullptr;
    HRESULT hr = SHGetKnownFolderPath(kFolderPrograms, 0, nullptr, &folder);
    if (FAILED(hr))
        return hr;
    const std::wstring path = std::wstring(folder) + L"\\" + name + L".lnk";
    CoTaskMemFree(folder);

    // S_FALSE still counts as success for SUCCEEDED, so callers tell an untouched shortcut from a
    // failure by its value.
    if (!ShortcutNeedsWriting(readShortcut(path), wanted))
        return S_FALSE;
    hr = writeShortcut(path, wanted);
    // Any success code from Save becomes S_OK, which keeps S_FALSE for a shortcut left alone.
    return FAILED(hr) ? hr : S_OK;
}

} // namespace velmora::windows

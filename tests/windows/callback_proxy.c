/* Registers the proxy and stub that widl made from activation_callback.idl
   for this process only, as Windows has them registered for every process. */

#include <objbase.h>

HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID, void **);

const GUID IID_INotificationActivationCallback = {
    0x53e31837, 0x6600, 0x4a81, {0x93, 0x95, 0x75, 0xcf, 0xfe, 0x74, 0x6f, 0x94}};

HRESULT RegisterActivationCallbackProxy(void)
{
    /* The proxy file's class id is its first interface's id. */
    const GUID *id = &IID_INotificationActivationCallback;
    IUnknown *factory = NULL;
    DWORD cookie = 0;
    HRESULT hr = DllGetClassObject(id, &IID_IUnknown, (void **)&factory);
    if (FAILED(hr))
        return hr;
    hr = CoRegisterClassObject(id, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    factory->lpVtbl->Release(factory);
    if (FAILED(hr))
        return hr;
    return CoRegisterPSClsid(id, id);
}

// Our own declarations of the few WebView2 COM interfaces the Windows host calls, written as
// plain vtable structs so that every slot we call carries a static_assert on its index. The SDK
// package is not used: only the interfaces, slots and handler types below exist for us.
//
// The binary contract (interface IDs, slot order and method shapes) was read from a public copy
// of WebView2.h of the released WebView2 SDK 1.0.2903.40 (the base interfaces used here are the
// stable "1.0" set, which a COM interface never changes once released) and cross-checked, slot by
// slot, against a second public source: thqby's AutoHotkey binding WebView2.ahk (written against
// SDK 1.0.1072.54), which calls every method by its slot number (ComCall(n, ...)). For the
// interfaces that the header copy left out (NavigationStartingEventArgs, WebResourceRequest,
// EnvironmentOptions) the AutoHotkey binding was checked against public C# and Delphi
// declarations of the same released interfaces. Pre-release (0.9.x) headers carry other interface
// IDs and were not used. A reviewer can re-check every line below against WebView2.h.
//
// Slots 0-2 of every interface are IUnknown's QueryInterface, AddRef and Release. Slots that the
// host never calls are reserved as `Unused` pointers, so that the table keeps its length up to the
// last slot we do call; an interface is declared only up to that slot.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objidl.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace qimo::webview2 {

// The runtime's event registration token.
struct EventToken {
  // The add_* calls write this value through their last parameter. The matching remove_* slots are
  // reserved as Unused below, so a caller has to provide storage for the token but need not keep
  // it.
  std::int64_t value;
};

// COREWEBVIEW2_MOVE_FOCUS_REASON: 0 programmatic.
inline constexpr int kMoveFocusProgrammatic = 0;
// COREWEBVIEW2_WEB_RESOURCE_CONTEXT: 0 all kinds of resources.
inline constexpr int kResourceContextAll = 0;

// The oldest runtime that has every interface below: the first release runtime of the stable
// "1.0" interface set.
inline constexpr const char* kMinimumRuntimeVersion = "86.0.616.0";

using Unused = void*;

// Self is the concrete interface, so the object pointer that every COM method takes first keeps
// its type. The layout is three plain pointers whatever Self is, which is what lets as_unknown
// treat any of these objects as an IUnknown.
template <typename Self>
struct UnknownSlots {
  // On success the pointer written to the last argument carries a reference of its own, which the
  // receiver has to release.
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(Self*);
  // The object may destroy itself during this call, so the pointer must not be used after the
  // caller's last reference is given up.
  ULONG(STDMETHODCALLTYPE* Release)(Self*);
};

// The slot index of a vtable member.
#define QIMO_WV2_SLOT(Vtbl, member) (offsetof(Vtbl, member) / sizeof(void*))

// Declared ahead because the handlers and tables below name each other's types before they are
// defined. Only pointers to them are used until then, so incomplete types are enough.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;

// ---- completion and event handlers: Invoke at slot 3 ------------------------------------------

template <typename Self, typename A, typename B>
struct HandlerVtbl {
  // Embedded by value, not through a pointer, so its three entries lie directly before Invoke.
  // With 8-byte pointers Invoke sits at byte 24, and 24 / 8 gives slot 3.
  UnknownSlots<Self> unknown;
  // For the completion handlers A is the outcome of the operation and B its result; for the event
  // handlers A is the web view that raised the event and B the event's arguments.
  HRESULT(STDMETHODCALLTYPE* Invoke)(Self*, A, B);
};

// Defines one handler interface. The variable tail carries the last eight bytes of the interface
// ID, after its three leading fields. The Vtbl alias matters to make_handler, which deduces A and
// B from it, and kIid is what our handler objects compare in QueryInterface. The struct holds
// nothing but the table pointer, as a COM caller expects at the object's address.
#define QIMO_WV2_HANDLER(Name, A, B, d1, d2, d3, ...)      \
  struct Name {                                            \
    using Vtbl = HandlerVtbl<Name, A, B>;                  \
    static constexpr GUID kIid{d1, d2, d3, {__VA_ARGS__}}; \
    const Vtbl* vtbl;                                      \
  };                                                       \
  static_assert(QIMO_WV2_SLOT(Name::Vtbl, Invoke) == 3, #Name "::Invoke is slot 3")

// The environment pointer is lent for the length of the call. A receiver that wants to keep it
// adds its own reference, as the host does with ComRef::share.
QIMO_WV2_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                 ICoreWebView2Environment*, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5, 0x12, 0x4f,
                 0xee, 0x6c, 0xc1, 0x4d);
// The controller is lent in the same way. It can arrive after the window it was meant for has
// closed, so the receiver must be ready to close it again.
QIMO_WV2_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                 ICoreWebView2Controller*, 0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9, 0xf5, 0xbd,
                 0xe7, 0xf6, 0x8c);
QIMO_WV2_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                 ICoreWebView2WebResourceRequestedEventArgs*, 0xab00b74c, 0x15f1, 0x4646, 0x80,
                 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71);
QIMO_WV2_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                 ICoreWebView2WebMessageReceivedEventArgs*, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07,
                 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2);
// Top-level and frame navigations share this type, so one handler object can be registered at both
// slot 7 and slot 17 of the web view.
QIMO_WV2_HANDLER(ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                 ICoreWebView2NavigationStartingEventArgs*, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc,
                 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3);
QIMO_WV2_HANDLER(ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                 ICoreWebView2NewWindowRequestedEventArgs*, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf,
                 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51);
QIMO_WV2_HANDLER(ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                 ICoreWebView2ProcessFailedEventArgs*, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f,
                 0xcc, 0x2e, 0x5b, 0xc7, 0xf1);
// On success the string is the ID of the added script. The call matters to the host as the sign
// that the script is in place and a page may be loaded.
QIMO_WV2_HANDLER(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR,
                 0xb99369f3, 0x9b11, 0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17);
// The string is the script's result as JSON text, lent for the length of the call.
QIMO_WV2_HANDLER(ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR, 0x49511172, 0xcc67,
                 0x4bca, 0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc);

#undef QIMO_WV2_HANDLER

// ---- the environment and its options ------------------------------------------------------------

struct ICoreWebView2Environment {
  static constexpr GUID kIid{
      0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  // The order of the members is the contract: a call goes to whatever function sits at that
  // position. Swapping two members compiles but calls the wrong method, unless one of the
  // assertions below covers the moved slot.
  struct Vtbl {
    UnknownSlots<ICoreWebView2Environment> unknown;
    // The returned HRESULT tells only whether creation has started. The controller itself, or a
    // later failure, comes through the handler, and the HWND becomes the parent of the web view.
    HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)
    (ICoreWebView2Environment*, HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*);
    // The stream is the body and may be null for an answer without one. Several headers go into
    // the one string, separated by CR LF.
    HRESULT(STDMETHODCALLTYPE* CreateWebResourceResponse)
    (ICoreWebView2Environment*, IStream*, int status, LPCWSTR reason, LPCWSTR headers,
     ICoreWebView2WebResourceResponse**);
    // The string is allocated for the caller, who frees it with CoTaskMemFree; TaskString::put is
    // made for such parameters.
    HRESULT(STDMETHODCALLTYPE* get_BrowserVersionString)(ICoreWebView2Environment*, LPWSTR*);
  };
  // This pointer is all that is declared of an object whose real size is known only to the
  // runtime. Such objects are therefore handled by pointer and not created or copied by value
  // here.
  const Vtbl* vtbl;
};
// These checks turn a shifted slot into a compile error: a pointer added or lost above moves each
// later index by one. They prove the position only, so a parameter list still has to be compared
// by hand.
static_assert(QIMO_WV2_SLOT(ICoreWebView2Environment::Vtbl, CreateCoreWebView2Controller) == 3);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Environment::Vtbl, CreateWebResourceResponse) == 4);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Environment::Vtbl, get_BrowserVersionString) == 5);

// Implemented by us and handed to the environment's creation. Strings we return are allocated
// with CoTaskMemAlloc; the caller frees them.
struct ICoreWebView2EnvironmentOptions {
  // The object is implemented on our side, so its own QueryInterface has to recognise this ID.
  static constexpr GUID kIid{
      0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  // Here the runtime is the caller and we are the callee. That is why no slot is marked Unused:
  // each one needs a real function behind it.
  struct Vtbl {
    UnknownSlots<ICoreWebView2EnvironmentOptions> unknown;
    // Each call has to hand out a fresh allocation, because the caller frees what it receives.
    // Returning a pointer to a stored string would have that string freed from outside; task_copy
    // makes the needed copy.
    HRESULT(STDMETHODCALLTYPE* get_AdditionalBrowserArguments)
    (ICoreWebView2EnvironmentOptions*, LPWSTR*);
    // The text belongs to the caller, so an implementation that wants to keep it has to copy it.
    HRESULT(STDMETHODCALLTYPE* put_AdditionalBrowserArguments)
    (ICoreWebView2EnvironmentOptions*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* get_Language)(ICoreWebView2EnvironmentOptions*, LPWSTR*);
    HRESULT(STDMETHODCALLTYPE* put_Language)(ICoreWebView2EnvironmentOptions*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* get_TargetCompatibleBrowserVersion)
    (ICoreWebView2EnvironmentOptions*, LPWSTR*);
    HRESULT(STDMETHODCALLTYPE* put_TargetCompatibleBrowserVersion)
    (ICoreWebView2EnvironmentOptions*, LPCWSTR);
    // BOOL is the four-byte Win32 type. Storing through it as a one-byte C++ bool would leave
    // three bytes of the caller's variable unset.
    HRESULT(STDMETHODCALLTYPE* get_AllowSingleSignOnUsingOSPrimaryAccount)
    (ICoreWebView2EnvironmentOptions*, BOOL*);
    HRESULT(STDMETHODCALLTYPE* put_AllowSingleSignOnUsingOSPrimaryAccount)
    (ICoreWebView2EnvironmentOptions*, BOOL);
  };
  const Vtbl* vtbl;
};
// Four properties with a getter and a setter each fill slots 3 to 10. The first and last checks
// together show that none of the eight is missing.
static_assert(QIMO_WV2_SLOT(ICoreWebView2EnvironmentOptions::Vtbl,
                            get_AdditionalBrowserArguments) == 3);
static_assert(QIMO_WV2_SLOT(ICoreWebView2EnvironmentOptions::Vtbl, get_Language) == 5);
static_assert(QIMO_WV2_SLOT(ICoreWebView2EnvironmentOptions::Vtbl,
                            get_TargetCompatibleBrowserVersion) == 7);
static_assert(QIMO_WV2_SLOT(ICoreWebView2EnvironmentOptions::Vtbl,
                            put_AllowSingleSignOnUsingOSPrimaryAccount) == 10);

// ---- the controller: the web view's window inside ours -----------------------------------------

struct ICoreWebView2Controller {
  static constexpr GUID kIid{
      0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  // The trailing numbers are slot indexes. A reserved run has to hold exactly as many names as its
  // range, since each name stands for one pointer.
  struct Vtbl {
    UnknownSlots<ICoreWebView2Controller> unknown;
    Unused get_IsVisible;                                                       // 3
    // The host turns this off while its window is minimised and on again when it returns.
    HRESULT(STDMETHODCALLTYPE* put_IsVisible)(ICoreWebView2Controller*, BOOL);  // 4
    Unused get_Bounds;                                                          // 5
    // The rectangle is passed by value and is in the client coordinates of the parent window. The
    // web view does not follow its parent's size by itself, so the host calls this again for each
    // new size.
    HRESULT(STDMETHODCALLTYPE* put_Bounds)(ICoreWebView2Controller*, RECT);     // 6
    // Five names after slot 6 reach slot 11, which puts MoveFocus at 12.
    Unused get_ZoomFactor, put_ZoomFactor, add_ZoomFactorChanged, remove_ZoomFactorChanged,
        SetBoundsAndZoomFactor;                                                   // 7-11
    HRESULT(STDMETHODCALLTYPE* MoveFocus)(ICoreWebView2Controller*, int reason);  // 12
    // Ten names after slot 12 reach slot 22, so the next method falls on 23.
    Unused add_MoveFocusRequested, remove_MoveFocusRequested, add_GotFocus, remove_GotFocus,
        add_LostFocus, remove_LostFocus, add_AcceleratorKeyPressed, remove_AcceleratorKeyPressed,
        get_ParentWindow, put_ParentWindow;  // 13-22
    // The runtime is not told when the parent window moves, and things it places in screen
    // coordinates depend on that position. The host passes each WM_MOVE on through this call.
    HRESULT(STDMETHODCALLTYPE* NotifyParentWindowPositionChanged)(ICoreWebView2Controller*);  // 23
    // Ends the web view itself, which is more than dropping a reference. The host calls it before
    // it releases its pointers and destroys the window.
    HRESULT(STDMETHODCALLTYPE* Close)(ICoreWebView2Controller*);                              // 24
    // The returned view carries a reference that the caller owns, which is what ComRef::put takes
    // over.
    HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(ICoreWebView2Controller*, ICoreWebView2**);  // 25
  };
  const Vtbl* vtbl;
};
static_assert(QIMO_WV2_SLOT(ICoreWebView2Controller::Vtbl, put_IsVisible) == 4);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Controller::Vtbl, put_Bounds) == 6);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Controller::Vtbl, MoveFocus) == 12);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Controller::Vtbl, NotifyParentWindowPositionChanged) ==
              23);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Controller::Vtbl, Close) == 24);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Controller::Vtbl, get_CoreWebView2) == 25);

// ---- the web view (61 slots in all; declared up to slot 57) -----------------------------------

struct ICoreWebView2 {
  static constexpr GUID kIid{
      0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  // The registration methods differ only in their handler type. Naming it here makes passing a
  // handler for another event a compile error.
  template <typename Handler>
  using AddHandler = HRESULT(STDMETHODCALLTYPE*)(ICoreWebView2*, Handler*, EventToken*);
  // Reserved names cost nothing at run time but may not be dropped: each one holds the place of a
  // pointer in the runtime's own table.
  struct Vtbl {
    UnknownSlots<ICoreWebView2> unknown;
    HRESULT(STDMETHODCALLTYPE* get_Settings)(ICoreWebView2*, ICoreWebView2Settings**);  // 3
    // Gives the address of the current top-level document, which can change between two calls. The
    // host therefore asks each time it needs to know.
    HRESULT(STDMETHODCALLTYPE* get_Source)(ICoreWebView2*, LPWSTR*);                    // 4
    // Success means that the navigation was started, not that the page has loaded.
    // NavigationStarting is raised for it too, so the host's own first page also passes its
    // navigation rule.
    HRESULT(STDMETHODCALLTYPE* Navigate)(ICoreWebView2*, LPCWSTR);                      // 5
    Unused NavigateToString;                                                            // 6
    AddHandler<ICoreWebView2NavigationStartingEventHandler> add_NavigationStarting;     // 7
    // Nine names after slot 7 reach slot 16, which leads to the frame variant at 17.
    Unused remove_NavigationStarting, add_ContentLoading, remove_ContentLoading, add_SourceChanged,
        remove_SourceChanged, add_HistoryChanged, remove_HistoryChanged, add_NavigationCompleted,
        remove_NavigationCompleted;                                                       // 8-16
    AddHandler<ICoreWebView2NavigationStartingEventHandler> add_FrameNavigationStarting;  // 17
    // Seven names after slot 17 reach slot 24.
    Unused remove_FrameNavigationStarting, add_FrameNavigationCompleted,
        remove_FrameNavigationCompleted, add_ScriptDialogOpening, remove_ScriptDialogOpening,
        add_PermissionRequested, remove_PermissionRequested;               // 18-24
    AddHandler<ICoreWebView2ProcessFailedEventHandler> add_ProcessFailed;  // 25
    Unused remove_ProcessFailed;                                           // 26
    // Asynchronous. The script runs in documents created after it has been added, ahead of their
    // own scripts, so the first navigation has to wait for the handler.
    HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)
    (ICoreWebView2*, LPCWSTR,
     ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*);  // 27
    Unused RemoveScriptToExecuteOnDocumentCreated;                        // 28
    // Runs in the top-level document that is current at that time. The return value covers only
    // the start; the handler hears how the script went.
    HRESULT(STDMETHODCALLTYPE* ExecuteScript)
    (ICoreWebView2*, LPCWSTR,
     ICoreWebView2ExecuteScriptCompletedHandler*);                                   // 29
    Unused CapturePreview, Reload, PostWebMessageAsJson, PostWebMessageAsString;     // 30-33
    AddHandler<ICoreWebView2WebMessageReceivedEventHandler> add_WebMessageReceived;  // 34
    // Nine names after slot 34 reach slot 43.
    Unused remove_WebMessageReceived, CallDevToolsProtocolMethod, get_BrowserProcessId,
        get_CanGoBack, get_CanGoForward, GoBack, GoForward, GetDevToolsProtocolEventReceiver,
        Stop;                                                                        // 35-43
    AddHandler<ICoreWebView2NewWindowRequestedEventHandler> add_NewWindowRequested;  // 44
    // Ten names after slot 44 reach slot 54.
    Unused remove_NewWindowRequested, add_DocumentTitleChanged, remove_DocumentTitleChanged,
        get_DocumentTitle, AddHostObjectToScript, RemoveHostObjectFromScript, OpenDevToolsWindow,
        add_ContainsFullScreenElementChanged, remove_ContainsFullScreenElementChanged,
        get_ContainsFullScreenElement;                                                   // 45-54
    // The event is raised only for addresses that a filter covers, so this registration does
    // nothing until the filter call at slot 57 is made as well.
    AddHandler<ICoreWebView2WebResourceRequestedEventHandler> add_WebResourceRequested;  // 55
    Unused remove_WebResourceRequested;                                                  // 56
    // In the pattern, * stands for any run of characters. The context narrows the filter to one
    // kind of resource, and kResourceContextAll leaves it open.
    HRESULT(STDMETHODCALLTYPE* AddWebResourceRequestedFilter)
    (ICoreWebView2*, LPCWSTR,
     int context);  // 57
  };
  const Vtbl* vtbl;
};
// Each method the host can call on the view has its own check, because one miscounted run of
// reserved names would shift all later calls.
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, get_Settings) == 3);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, get_Source) == 4);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, Navigate) == 5);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, add_NavigationStarting) == 7);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, add_FrameNavigationStarting) == 17);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, add_ProcessFailed) == 25);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, AddScriptToExecuteOnDocumentCreated) == 27);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, ExecuteScript) == 29);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, add_WebMessageReceived) == 34);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, add_NewWindowRequested) == 44);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, add_WebResourceRequested) == 55);
static_assert(QIMO_WV2_SLOT(ICoreWebView2::Vtbl, AddWebResourceRequestedFilter) == 57);

struct ICoreWebView2Settings {
  static constexpr GUID kIid{
      0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  using PutFlag = HRESULT(STDMETHODCALLTYPE*)(ICoreWebView2Settings*, BOOL);
  // A getter comes before its setter for each property, so the setters fall on the even slots. The
  // host writes flags and does not read them, which leaves the getters reserved.
  struct Vtbl {
    UnknownSlots<ICoreWebView2Settings> unknown;
    // Five names fill slots 3 to 7.
    Unused get_IsScriptEnabled, put_IsScriptEnabled, get_IsWebMessageEnabled,
        put_IsWebMessageEnabled, get_AreDefaultScriptDialogsEnabled;  // 3-7
    PutFlag put_AreDefaultScriptDialogsEnabled;                       // 8
    Unused get_IsStatusBarEnabled;                                    // 9
    PutFlag put_IsStatusBarEnabled;                                   // 10
    Unused get_AreDevToolsEnabled;                                    // 11
    PutFlag put_AreDevToolsEnabled;                                   // 12
    Unused get_AreDefaultContextMenusEnabled;                         // 13
    PutFlag put_AreDefaultContextMenusEnabled;                        // 14
    // Three names fill slots 15 to 17.
    Unused get_AreHostObjectsAllowed, put_AreHostObjectsAllowed,
        get_IsZoomControlEnabled;      // 15-17
    PutFlag put_IsZoomControlEnabled;  // 18
  };
  const Vtbl* vtbl;
};
static_assert(QIMO_WV2_SLOT(ICoreWebView2Settings::Vtbl, put_AreDefaultScriptDialogsEnabled) == 8);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Settings::Vtbl, put_IsStatusBarEnabled) == 10);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Settings::Vtbl, put_AreDevToolsEnabled) == 12);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Settings::Vtbl, put_AreDefaultContextMenusEnabled) == 14);
static_assert(QIMO_WV2_SLOT(ICoreWebView2Settings::Vtbl, put_IsZoomControlEnabled) == 18);

// ---- event arguments
// -----------------------------------------------------------------------------

struct ICoreWebView2WebResourceRequestedEventArgs {
  static constexpr GUID kIid{
      0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
  // Declared up to the setter of the response. No deferral method is part of this table, so the
  // answer has to be set before the handler returns.
  struct Vtbl {
    UnknownSlots<ICoreWebView2WebResourceRequestedEventArgs> unknown;
    // The request comes with a reference that the caller releases.
    HRESULT(STDMETHODCALLTYPE* get_Request)
    (ICoreWebView2WebResourceRequestedEventArgs*,
     ICoreWebView2WebResourceRequest**);  // 3
    Unused get_Response;                  // 4
    // Setting a response answers the request from the host. If none is set, the runtime goes on
    // with the request in its usual way.
    HRESULT(STDMETHODCALLTYPE* put_Response)
    (ICoreWebView2WebResourceRequestedEventArgs*,
     ICoreWebView2WebResourceResponse*);  // 5
  };
  const Vtbl* vtbl;
};
static_assert(QIMO_WV2_SLOT(ICoreWebView2WebResourceRequestedEventArgs::Vtbl, get_Request) == 3);
static_assert(QIMO_WV2_SLOT(ICoreWebView2WebResourceRequestedEventArgs::Vtbl, put_Response) == 5);

struct ICoreWebView2WebResourceRequest {
  static constexpr GUID kIid{
      0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
  struct Vtbl {
    UnknownSlots<ICoreWebView2WebResourceRequest> unknown;
    // The full address with its query; the caller cuts it down to a path and frees the string.
    HRESULT(STDMETHODCALLTYPE* get_Uri)(ICoreWebView2WebResourceRequest*, LPWSTR*);     // 3
    Unused put_Uri;                                                                     // 4
    HRESULT(STDMETHODCALLTYPE* get_Method)(ICoreWebView2WebResourceRequest*, LPWSTR*);  // 5
  };
  const Vtbl* vtbl;
};
static_assert(QIMO_WV2_SLOT(ICoreWebView2WebResourceRequest::Vtbl, get_Uri) == 3);
static_assert(QIMO_WV2_SLOT(ICoreWebView2WebResourceRequest::Vtbl, get_Method) == 5);

// Made by the environment and handed back to the runtime; never called by us.
struct ICoreWebView2WebResourceResponse {
  static constexpr GUID kIid{
      0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
  struct Vtbl {
    // The three base slots are enough: they let a ComRef release the response after it has been
    // handed over.
    UnknownSlots<ICoreWebView2WebResourceResponse> unknown;
  };
  const Vtbl* vtbl;
};

struct ICoreWebView2WebMessageReceivedEventArgs {
  static constexpr GUID kIid{
      0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  struct Vtbl {
    UnknownSlots<ICoreWebView2WebMessageReceivedEventArgs> unknown;
    // The address of the document that posted the message, which the host compares with its own
    // origin before it reads the text.
    HRESULT(STDMETHODCALLTYPE* get_Source)
    (ICoreWebView2WebMessageReceivedEventArgs*,
     LPWSTR*);                    // 3
    Unused get_WebMessageAsJson;  // 4
    // Fails (E_INVALIDARG) when the page posted anything but a string.
    HRESULT(STDMETHODCALLTYPE* TryGetWebMessageAsString)
    (ICoreWebView2WebMessageReceivedEventArgs*,
     LPWSTR*);  // 5
  };
  const Vtbl* vtbl;
};
static_assert(QIMO_WV2_SLOT(ICoreWebView2WebMessageReceivedEventArgs::Vtbl, get_Source) == 3);
static_assert(QIMO_WV2_SLOT(ICoreWebView2WebMessageReceivedEventArgs::Vtbl,
                            TryGetWebMessageAsString) == 5);

struct ICoreWebView2NavigationStartingEventArgs {
  static constexpr GUID kIid{
      0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
  // The arguments describe a navigation that has not happened yet, so a cancel set during the
  // event still prevents it.
  struct Vtbl {
    UnknownSlots<ICoreWebView2NavigationStartingEventArgs> unknown;
    HRESULT(STDMETHODCALLTYPE* get_Uri)(ICoreWebView2NavigationStartingEventArgs*, LPWSTR*);  // 3
    HRESULT(STDMETHODCALLTYPE* get_IsUserInitiated)
    (ICoreWebView2NavigationStartingEventArgs*,
     BOOL*);                                                                                  // 4
    // Three names fill slots 5 to 7, which puts the setter for the cancel flag at 8.
    Unused get_IsRedirected, get_RequestHeaders, get_Cancel;                                  // 5-7
    HRESULT(STDMETHODCALLTYPE* put_Cancel)(ICoreWebView2NavigationStartingEventArgs*, BOOL);  // 8
  };
  const Vtbl* vtbl;
};
static_assert(QIMO_WV2_SLOT(ICoreWebView2NavigationStartingEventArgs::Vtbl, get_Uri) == 3);
static_assert(QIMO_WV2_SLOT(ICoreWebView2NavigationStartingEventArgs::Vtbl, get_IsUserInitiated) ==
              4);
static_assert(QIMO_WV2_SLOT(ICoreWebView2NavigationStartingEventArgs::Vtbl, put_Cancel) == 8);

struct ICoreWebView2NewWindowRequestedEventArgs {
  static constexpr GUID kIid{
      0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
  struct Vtbl {
    UnknownSlots<ICoreWebView2NewWindowRequestedEventArgs> unknown;
    HRESULT(STDMETHODCALLTYPE* get_Uri)(ICoreWebView2NewWindowRequestedEventArgs*, LPWSTR*);  // 3
    Unused put_NewWindow, get_NewWindow;                                                      // 4-5
    // TRUE without a window supplied through put_NewWindow means that no window opens at all. Left
    // FALSE, the runtime would open one of its own.
    HRESULT(STDMETHODCALLTYPE* put_Handled)(ICoreWebView2NewWindowRequestedEventArgs*, BOOL);  // 6
    Unused get_Handled;                                                                        // 7
    HRESULT(STDMETHODCALLTYPE* get_IsUserInitiated)
    (ICoreWebView2NewWindowRequestedEventArgs*,
     BOOL*);  // 8
  };
  const Vtbl* vtbl;
};
static_assert(QIMO_WV2_SLOT(ICoreWebView2NewWindowRequestedEventArgs::Vtbl, get_Uri) == 3);
static_assert(QIMO_WV2_SLOT(ICoreWebView2NewWindowRequestedEventArgs::Vtbl, put_Handled) == 6);
static_assert(QIMO_WV2_SLOT(ICoreWebView2NewWindowRequestedEventArgs::Vtbl, get_IsUserInitiated) ==
              8);

struct ICoreWebView2ProcessFailedEventArgs {
  static constexpr GUID kIid{
      0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
  struct Vtbl {
    UnknownSlots<ICoreWebView2ProcessFailedEventArgs> unknown;
    // The kind is an enumeration passed as int. The host treats 0, the end of the browser process,
    // as fatal and only logs the other values.
    HRESULT(STDMETHODCALLTYPE* get_ProcessFailedKind)
    (ICoreWebView2ProcessFailedEventArgs*,
     int*);  // 3
  };
  const Vtbl* vtbl;
};
static_assert(QIMO_WV2_SLOT(ICoreWebView2ProcessFailedEventArgs::Vtbl, get_ProcessFailedKind) == 3);

// ---- entry points
// ---------------------------------------------------------------------------------

// WebView2Loader.dll's documented export.
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// Looked up by name at run time, so the spelling has to match the export exactly. It is a narrow
// string because GetProcAddress takes no wide one.
inline constexpr const char* kLoaderExport = "CreateCoreWebView2EnvironmentWithOptions";

// The installed runtime's own export (EBWebView\x64\EmbeddedBrowserWebView.dll). Microsoft does
// not document it; its shape is the one the public reimplementations of the loader agree on: a
// flag (true), the runtime kind (0: the installed Evergreen runtime), the user data folder, the
// options and the completion handler.
using CreateEnvironmentInternal = HRESULT(STDAPICALLTYPE*)(
    bool, int runtime_kind, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// The name and the parameter list of CreateEnvironmentInternal belong together: the lookup checks
// only the name, so a wrong parameter list would go unnoticed until the call.
inline constexpr const char* kRuntimeExport = "CreateWebViewEnvironmentWithOptionsInternal";
// Passed as runtime_kind to the export above.
inline constexpr int kInstalledRuntime = 0;

// Any interface above, as the IUnknown it starts with.
template <typename Interface>
IUnknown* as_unknown(Interface* object) {
  // The structs do not derive from IUnknown, so a static_cast is not possible. The cast holds
  // because each of them starts with a pointer to a table whose first three slots are those of
  // IUnknown. It adds no reference, and null stays null.
  return reinterpret_cast<IUnknown*>(object);
}

}  // namespace qimo::webview2

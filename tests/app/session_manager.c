/* A small X11 session manager for the tests: it speaks the session management protocol
 * (libSM's manager side) to the clients that connect, and takes its orders on stdin, one a
 * line, telling on stdout what the clients do.
 *
 *   first line out:  SESSION_MANAGER=<address>     the value to start a client with
 *   orders:          save <any|none>               a logout's save request (SaveBoth,
 *                                                  shutdown) with that leave to interact
 *                    die                           the die request
 *                    cancelled                     the shutdown cancelled
 *                    escape <title>                Escape pressed once on DISPLAY (XTest),
 *                                                  while a client interacts, once the input
 *                                                  focus is in a mapped window of that title;
 *                                                  dropped when the interaction ends first
 *                    window <title>                "shown <title>" once a window of that
 *                                                  title is mapped on DISPLAY (looked for
 *                                                  while the client is served)
 *   out:             registered, interact-request, interact-done cancel=<0|1>,
 *                    save-done success=<0|1>, closed, "property <name>=<value>" for each
 *                    property the client sets (a CARD8 as its number, a list's values
 *                    apart by spaces), and "error: ..." on a failure
 *
 * One client at a time; a second connection is refused. Ends on end of input.
 */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// libICE's own switch of a transport's listening, exported for session managers.
extern int _IceTransNoListen(const char* protocol);

static SmsConn client;
static IceConn clientIce;
static int interacting;
static char escapeTo[256];  // the title of the window Escape is for, while a client interacts
static char sought[256];  // the title of a window looked for, while the client is served
static double soughtSince;

static void Say(const char* what) {
  printf("%s\n", what);
  fflush(stdout);
}

// A client that ends without closing its connection (the program's _exit) is no error here.
static void IgnoreIOError(IceConn ice) { (void)ice; }

static Bool AnyHost(char* hostname) {
  (void)hostname;
  return True;
}

static Status RegisterClient(SmsConn conn, SmPointer data, char* previousId) {
  (void)data;
  free(previousId);
  char* id = SmsGenerateClientID(conn);
  const Status status = SmsRegisterClientReply(conn, id ? id : "velmar-test-client");
  free(id);
  Say("registered");
  return status;
}

static void InteractRequest(SmsConn conn, SmPointer data, int dialogType) {
  (void)data;
  (void)dialogType;
  Say("interact-request");
  interacting = 1;
  SmsInteract(conn);
}

static void InteractDone(SmsConn conn, SmPointer data, Bool cancelShutdown) {
  (void)conn;
  (void)data;
  interacting = 0;
  escapeTo[0] = '\0';
  printf("interact-done cancel=%d\n", cancelShutdown ? 1 : 0);
  fflush(stdout);
}

static void SaveYourselfRequest(SmsConn conn, SmPointer data, int type, Bool shutdown, int style, Bool fast,
                                Bool global) {
  (void)conn, (void)data, (void)type, (void)shutdown, (void)style, (void)fast, (void)global;
}

static void SaveYourselfPhase2Request(SmsConn conn, SmPointer data) {
  (void)data;
  SmsSaveYourselfPhase2(conn);
}

static void SaveYourselfDone(SmsConn conn, SmPointer data, Bool success) {
  (void)conn;
  (void)data;
  printf("save-done success=%d\n", success ? 1 : 0);
  fflush(stdout);
}

static void CloseConnection(SmsConn conn, SmPointer data, int count, char** reasons) {
  (void)data;
  SmFreeReasons(count, reasons);
  IceConn ice = SmsGetIceConnection(conn);
  SmsCleanUp(conn);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  client = NULL;
  clientIce = NULL;
  Say("closed");
}

static void SetProperties(SmsConn conn, SmPointer data, int count, SmProp** props) {
  (void)conn;
  (void)data;
  for (int i = 0; i < count; ++i) {
    const SmProp* prop = props[i];
    printf("property %s=", prop->name);
    if (strcmp(prop->type, SmCARD8) == 0 && prop->num_vals == 1 && prop->vals[0].length >= 1)
      printf("%d", *(const unsigned char*)prop->vals[0].value);
    else
      for (int v = 0; v < prop->num_vals; ++v)
        printf("%s%.*s", v ? " " : "", prop->vals[v].length, (const char*)prop->vals[v].value);
    printf("\n");
    SmFreeProperty(props[i]);
  }
  fflush(stdout);
  free(props);
}

static void DeleteProperties(SmsConn conn, SmPointer data, int count, char** names) {
  (void)conn;
  (void)data;
  for (int i = 0; i < count; ++i) free(names[i]);
  free(names);
}

static void GetProperties(SmsConn conn, SmPointer data) {
  (void)data;
  SmsReturnProperties(conn, 0, NULL);
}

static Status NewClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char** failure) {
  (void)data;
  if (client) {
    *failure = strdup("one client at a time");
    return 0;
  }
  client = conn;
  memset(cb, 0, sizeof *cb);
  cb->register_client.callback = RegisterClient;
  cb->interact_request.callback = InteractRequest;
  cb->interact_done.callback = InteractDone;
  cb->save_yourself_request.callback = SaveYourselfRequest;
  cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
  cb->save_yourself_done.callback = SaveYourselfDone;
  cb->close_connection.callback = CloseConnection;
  cb->set_properties.callback = SetProperties;
  cb->delete_properties.callback = DeleteProperties;
  cb->get_properties.callback = GetProperties;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  return 1;
}

static void PressEscape(Display* display) {
  const KeyCode key = XKeysymToKeycode(display, XK_Escape);
  XTestFakeKeyEvent(display, key, True, 0);
  XTestFakeKeyEvent(display, key, False, 0);
  XFlush(display);
}

// Whether `window` is mapped and has that title.
static int MappedAs(Display* display, Window window, const char* title) {
  XWindowAttributes attributes;
  char* name = NULL;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
      !XFetchName(display, window, &name) || !name)
    return 0;
  const int same = strcmp(name, title) == 0;
  XFree(name);
  return same;
}

// A mapped window of that title under `window`, or under its children.
static int Shown(Display* display, Window window, const char* title) {
  if (MappedAs(display, window, title)) return 1;
  Window root, parent, *children = NULL;
  unsigned int count = 0;
  int found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count))
    for (unsigned int i = 0; i < count && !found; ++i) found = Shown(display, children[i], title);
  if (children) XFree(children);
  return found;
}

// The focus is in a mapped window of that title: the window that has it, or one it lies in.
static int Focused(Display* display, const char* title) {
  Window focus;
  int revert;
  XGetInputFocus(display, &focus, &revert);
  const Window top = DefaultRootWindow(display);
  while (focus != None && focus != PointerRoot && focus != top) {
    if (MappedAs(display, focus, title)) return 1;
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    focus = parent;
  }
  return 0;
}

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// One Escape, for the window it is meant for.
static void EscapeWhenFocused(Display* display) {
  if (!escapeTo[0] || !interacting || !Focused(display, escapeTo)) return;
  PressEscape(display);
  escapeTo[0] = '\0';
}

// Says "shown <title>" once the window looked for is mapped; gives up after 30 s.
static void LookForWindow(Display* display) {
  if (!sought[0]) return;
  if (Shown(display, DefaultRootWindow(display), sought)) {
    printf("shown %s\n", sought);
    fflush(stdout);
    sought[0] = '\0';
  } else if (Now() - soughtSince > 30) {
    Say("error: no such window");
    sought[0] = '\0';
  }
}

static void Accept(IceListenObj listener) {
  IceAcceptStatus accepted;
  IceConn ice = IceAcceptConnection(listener, &accepted);
  if (!ice) return;
  IceConnectStatus status;
  while ((status = IceConnectionStatus(ice)) == IceConnectPending)
    if (IceProcessMessages(ice, NULL, NULL) == IceProcessMessagesIOError) break;
  if (status != IceConnectAccepted) {
    IceCloseConnection(ice);
    return;
  }
  clientIce = ice;
}

static void Order(const char* line, Display** display) {
  if (strncmp(line, "save ", 5) == 0) {
    const int style = strcmp(line + 5, "any") == 0 ? SmInteractStyleAny : SmInteractStyleNone;
    if (client) SmsSaveYourself(client, SmSaveBoth, True, style, False);
  } else if (strcmp(line, "die") == 0) {
    if (client) SmsDie(client);
  } else if (strcmp(line, "cancelled") == 0) {
    if (client) SmsShutdownCancelled(client);
  } else if (strncmp(line, "escape ", 7) == 0) {
    if (!*display) *display = XOpenDisplay(NULL);
    if (!*display) {
      Say("error: no display for the key");
      return;
    }
    snprintf(escapeTo, sizeof escapeTo, "%s", line + 7);
  } else if (strncmp(line, "window ", 7) == 0) {
    if (!*display) *display = XOpenDisplay(NULL);
    if (!*display) {
      Say("error: no display to look at");
      return;
    }
    snprintf(sought, sizeof sought, "%s", line + 7);
    soughtSince = Now();
  } else {
    Say("error: unknown order");
  }
}

int main(void) {
  char error[256] = "";
  if (!SmsInitialize("velmar-tests", "1.0", NewClient, NULL, AnyHost, sizeof error, error)) {
    fprintf(stderr, "session_manager: %s\n", error);
    return 1;
  }
  IceSetIOErrorHandler(IgnoreIOError);
  _IceTransNoListen("tcp");
  int count = 0;
  IceListenObj* listeners = NULL;
  if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
    fprintf(stderr, "session_manager: %s\n", error);
    return 1;
  }
  // The local (Unix socket) address alone: nothing of the tests listens on the network.
  const char* address = NULL;
  for (int i = 0; i < count; ++i) {
    IceSetHostBasedAuthProc(listeners[i], AnyHost);
    char* id = IceGetListenConnectionString(listeners[i]);
    if (!address && (strncmp(id, "local/", 6) == 0 || strncmp(id, "unix/", 5) == 0))
      address = id;
    else
      free(id);
  }
  if (!address) {
    fprintf(stderr, "session_manager: no local address\n");
    return 1;
  }
  printf("SESSION_MANAGER=%s\n", address);
  fflush(stdout);

  Display* display = NULL;  // opened for the first "escape" or "window"
  char line[256];
  size_t held = 0;
  for (;;) {
    struct pollfd fds[18];
    int n = 0;
    fds[n++] = (struct pollfd){.fd = 0, .events = POLLIN};
    if (clientIce) fds[n++] = (struct pollfd){.fd = IceConnectionNumber(clientIce), .events = POLLIN};
    const int first = n;
    for (int i = 0; i < count && n < 18; ++i)
      fds[n++] = (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
    const int pressing = display && escapeTo[0] && interacting;
    const int looking = display && sought[0];
    if (poll(fds, (nfds_t)n, looking || pressing ? 50 : -1) < 0) continue;
    if (pressing) EscapeWhenFocused(display);
    if (looking) LookForWindow(display);
    if (clientIce && (fds[1].revents & (POLLIN | POLLHUP))) {
      if (IceProcessMessages(clientIce, NULL, NULL) == IceProcessMessagesIOError && clientIce) {
        if (client) SmsCleanUp(client);
        IceSetShutdownNegotiation(clientIce, False);
        IceCloseConnection(clientIce);
        client = NULL;
        clientIce = NULL;
        Say("closed");
      }
    }
    for (int i = first; i < n; ++i)
      if (fds[i].revents & POLLIN) Accept(listeners[i - first]);
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t got = read(0, line + held, sizeof line - 1 - held);
      if (got <= 0) break;
      held += (size_t)got;
      line[held] = '\0';
      char* end;
      while ((end = strchr(line, '\n')) != NULL) {
        *end = '\0';
        Order(line, &display);
        if (display) EscapeWhenFocused(display);
        const size_t rest = held - (size_t)(end + 1 - line);
        memmove(line, end + 1, rest);
        held = rest;
        line[held] = '\0';
      }
      if (held == sizeof line - 1) held = 0;
    }
  }
  if (display) XCloseDisplay(display);
  return 0;
}

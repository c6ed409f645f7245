#include "platform/shell/RaiseWindows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace velloran::shell {
namespace {

constexpr std::string_view kClientListAtom = "_NET_CLIENT_LIST";
constexpr std::string_view kPidAtom = "_NET_WM_PID";
constexpr std::string_view kActiveWindowAtom = "_NET_ACTIVE_WINDOW";
// The request comes from a pager, which window managers obey rather than
// treat as a program stealing the focus.
constexpr uint32_t kSourceIsPager = 2;
constexpr uint32_t kLongestList = 4096;
constexpr uint8_t kClientMessageFormat = 32;

struct Disconnect {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *connection, std::string_view name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property.
std::vector<uint32_t> property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, kLongestList),
                               nullptr),
        &std::free);
    if (!reply || reply->format != kClientMessageFormat)
        return {};
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / sizeof(uint32_t)};
}

} // namespace

bool RaiseWindowsOf(qint64 pid)
{
    if (!std::getenv("DISPLAY"))
        return false;
    const Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return false;
    xcb_connection_t *const c = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, kPidAtom);
    const xcb_atom_t activeAtom = atom(c, kActiveWindowAtom);
    bool raised = false;
    for (const xcb_window_t window : property(c, root, atom(c, kClientListAtom), XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> owner = property(c, window, pidAtom, XCB_ATOM_CARDINAL);
        if (owner.empty() || owner.front() != static_cast<uint32_t>(pid))
            continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = kClientMessageFormat;
        message.window = window;
        message.type = activeAtom;
        message.data.data32[0] = kSourceIsPager;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        raised = true;
    }
    xcb_flush(c);
    return raised;
}

} // namespace velloran::shell

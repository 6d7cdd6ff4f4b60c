// How long the program's window stops answering, seen from outside the program: on a bare X
// display this takes the window manager's place, maps the windows the program asks for, and every
// 5 ms sends its oldest window a _NET_WM_PING. Qt answers a ping from its event loop only, so the
// longest wait for an answer is the longest the user waits for the window to react.
//
// Lines read from standard input:  "mark NAME" ends the interval running so far and starts the
//                                   one named NAME; "close" asks the oldest window to close, as
//                                   a window's close button does; "quit" ends the probe.
// Lines written to standard output (times in ms since the probe started):
//   window T ID TITLE                a top-level window was mapped
//   gone T ID                        it was unmapped or destroyed
//   answer T ID                      the first answer from that window
//   late T WAIT                      an answer that came WAIT ms after its ping, sent at T, when
//                                    WAIT is over the probe's argument (ms; none when not given)
//   stall NAME T LONGEST SENT UNANSWERED SERVER
//                                    the interval NAME ended at T: the longest wait for an answer
//                                    to a ping sent in it (an unanswered one counts up to T), and
//                                    the longest the X server itself took to answer a request of
//                                    the probe's own sent beside the pings (its share of a wait)
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point START = Clock::now();

double now_ms() { return std::chrono::duration<double, std::milli>(Clock::now() - START).count(); }

constexpr double PERIOD_MS = 5;

struct Ping {
    uint32_t seq;
    xcb_window_t window;
    double sent;
    double answered = -1;
};

struct Probe {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t protocols = 0, ping = 0, del = 0, net_name = 0, utf8 = 0;
    std::vector<xcb_window_t> windows;  // mapped top-levels, oldest first
    std::vector<xcb_window_t> answered_once;
    std::deque<Ping> pings;  // those of the running interval and those still unanswered before it
    // The server's own round trips: requests sent beside the pings, oldest first.
    std::deque<std::pair<xcb_get_input_focus_cookie_t, double>> trips;
    double server_worst = 0;
    uint32_t seq = 0;
    std::string interval = "start";
    double late_ms = -1;
    double interval_start = 0;

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }

    std::string title(xcb_window_t w) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, net_name, utf8, 0, 256), nullptr);
        std::string t;
        if (r) t.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
        std::free(r);
        return t;
    }

    void forget(xcb_window_t w) {
        const auto it = std::find(windows.begin(), windows.end(), w);
        if (it == windows.end()) return;
        windows.erase(it);
        // The server gives a window's id to a later window again.
        answered_once.erase(std::remove(answered_once.begin(), answered_once.end(), w), answered_once.end());
        // A window gone answers nothing more: its pings say nothing of the event loop.
        pings.erase(std::remove_if(pings.begin(), pings.end(),
                                   [w](const Ping& p) { return p.window == w && p.answered < 0; }),
                    pings.end());
        std::printf("gone %.1f %u\n", now_ms(), w);
    }

    // A WM_PROTOCOLS message to the oldest window: protocol, then the message's own words.
    void protocol(xcb_atom_t which, uint32_t word) {
        if (windows.empty()) return;
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = windows.front();
        e.type = protocols;
        e.data.data32[0] = which;
        e.data.data32[1] = XCB_CURRENT_TIME;
        e.data.data32[2] = windows.front();
        e.data.data32[3] = word;
        xcb_send_event(c, 0, windows.front(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(c);
    }

    void send_ping() {
        if (windows.empty()) return;
        protocol(ping, ++seq);
        pings.push_back({seq, windows.front(), now_ms()});
        trips.emplace_back(xcb_get_input_focus(c), now_ms());
        xcb_flush(c);
    }

    void trips_answered() {
        while (!trips.empty()) {
            void* reply = nullptr;
            xcb_generic_error_t* err = nullptr;
            if (!xcb_poll_for_reply(c, trips.front().first.sequence, &reply, &err)) break;
            server_worst = std::max(server_worst, now_ms() - trips.front().second);
            std::free(reply);
            std::free(err);
            trips.pop_front();
        }
    }

    void answer(const xcb_client_message_event_t* e) {
        if (e->type != protocols || e->data.data32[0] != ping) return;
        const uint32_t s = e->data.data32[3];
        for (Ping& p : pings)
            if (p.seq == s) {
                p.answered = now_ms();
                if (late_ms >= 0 && p.answered - p.sent > late_ms) std::printf("late %.1f %.1f\n", p.sent, p.answered - p.sent);
                if (std::find(answered_once.begin(), answered_once.end(), p.window) == answered_once.end()) {
                    answered_once.push_back(p.window);
                    std::printf("answer %.1f %u\n", p.answered, p.window);
                }
            }
    }

    void configure(const xcb_configure_request_event_t* e) {
        uint32_t values[7];
        int n = 0;
        uint16_t mask = 0;
        const auto put = [&](uint16_t bit, uint32_t v) {
            if (!(e->value_mask & bit)) return;
            mask |= bit;
            values[n++] = v;
        };
        put(XCB_CONFIG_WINDOW_X, uint32_t(int32_t(e->x)));
        put(XCB_CONFIG_WINDOW_Y, uint32_t(int32_t(e->y)));
        put(XCB_CONFIG_WINDOW_WIDTH, e->width);
        put(XCB_CONFIG_WINDOW_HEIGHT, e->height);
        put(XCB_CONFIG_WINDOW_BORDER_WIDTH, e->border_width);
        put(XCB_CONFIG_WINDOW_SIBLING, e->sibling);
        put(XCB_CONFIG_WINDOW_STACK_MODE, e->stack_mode);
        xcb_configure_window(c, e->window, mask, values);
        xcb_flush(c);
    }

    void event(xcb_generic_event_t* ev) {
        switch (ev->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                const xcb_window_t w = reinterpret_cast<xcb_map_request_event_t*>(ev)->window;
                xcb_map_window(c, w);
                // Without a manager's focus policy, the window the program shows takes the keys.
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
                xcb_flush(c);
                if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
                std::printf("window %.1f %u %s\n", now_ms(), w, title(w).c_str());
                break;
            }
            case XCB_CONFIGURE_REQUEST: configure(reinterpret_cast<xcb_configure_request_event_t*>(ev)); break;
            case XCB_UNMAP_NOTIFY: forget(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window); break;
            case XCB_DESTROY_NOTIFY: forget(reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window); break;
            case XCB_CLIENT_MESSAGE: answer(reinterpret_cast<xcb_client_message_event_t*>(ev)); break;
            default: break;
        }
    }

    // Ends the running interval: every ping sent in it is counted, an unanswered one up to now.
    void mark(const std::string& next) {
        const double t = now_ms();
        double longest = 0;
        int sent = 0, open = 0;
        for (const Ping& p : pings) {
            if (p.sent < interval_start) continue;
            ++sent;
            if (p.answered < 0) ++open;
            longest = std::max(longest, (p.answered < 0 ? t : p.answered) - p.sent);
        }
        for (const auto& trip : trips) server_worst = std::max(server_worst, t - trip.second);
        std::printf("stall %s %.1f %.1f %d %d %.1f\n", interval.c_str(), t, longest, sent, open, server_worst);
        server_worst = 0;
        std::fflush(stdout);
        interval = next;
        interval_start = t;
        // What is answered is done with; what is not yet may still tell of the interval before.
        pings.erase(std::remove_if(pings.begin(), pings.end(), [](const Ping& p) { return p.answered >= 0; }),
                    pings.end());
    }
};

}  // namespace

int main(int argc, char** argv) {
    Probe p;
    if (argc > 1) p.late_ms = std::atof(argv[1]);
    int screen_no = 0;
    p.c = xcb_connect(nullptr, &screen_no);
    if (xcb_connection_has_error(p.c)) {
        std::fprintf(stderr, "ping_probe: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(p.c));
    for (int i = 0; i < screen_no; ++i) xcb_screen_next(&it);
    p.root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* err = xcb_request_check(p.c, xcb_change_window_attributes_checked(p.c, p.root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(err);
        std::fprintf(stderr, "ping_probe: another window manager runs on this display\n");
        return 1;
    }
    p.protocols = p.atom("WM_PROTOCOLS");
    p.ping = p.atom("_NET_WM_PING");
    p.del = p.atom("WM_DELETE_WINDOW");
    p.net_name = p.atom("_NET_WM_NAME");
    p.utf8 = p.atom("UTF8_STRING");
    std::printf("ready %.1f\n", now_ms());
    std::fflush(stdout);

    std::string input;
    double next_ping = now_ms();
    for (;;) {
        pollfd fds[2] = {{xcb_get_file_descriptor(p.c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int wait = std::max(0, int(next_ping - now_ms()));
        poll(fds, 2, wait);
        while (xcb_generic_event_t* ev = xcb_poll_for_event(p.c)) {
            p.event(ev);
            std::free(ev);
        }
        p.trips_answered();
        if (xcb_connection_has_error(p.c)) return 1;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) return 0;
            input.append(buf, size_t(n));
            for (size_t nl; (nl = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, nl);
                input.erase(0, nl + 1);
                if (line == "quit") return 0;
                if (line == "close") p.protocol(p.del, 0);
                if (line.rfind("mark ", 0) == 0) p.mark(line.substr(5));
            }
        }
        if (now_ms() >= next_ping) {
            p.send_ping();
            next_ping += PERIOD_MS;
            // A probe that was itself held up starts again from now rather than sending a burst.
            if (next_ping < now_ms()) next_ping = now_ms() + PERIOD_MS;
        }
        std::fflush(stdout);
    }
}

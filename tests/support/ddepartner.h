// A DDE partner in the test process: an instance of the window layer's DDE
// broker that serves one service and topic (items answered from a table,
// executes and pokes recorded, advise loops kept) and can act as a client
// (connect, request, advise, poke, execute) of another service.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "winsys/win32.h"

namespace ost_test {

class DdePartner {
public:
    // Serves service/topic; items answer from `items` (texts sent with a NUL).
    DdePartner(const std::string& service, const std::string& topic);
    ~DdePartner();
    DdePartner(const DdePartner&) = delete;
    DdePartner& operator=(const DdePartner&) = delete;

    DWORD instance() const { return instance_; }
    HSZ hsz(const std::string& text) const;

    // ---- As server ----
    std::map<std::string, std::string> items;  // item -> text
    std::vector<std::string> executes;
    std::vector<std::pair<std::string, std::string>> pokes;  // item, text
    std::vector<std::string> advise_starts;                  // "item" or "item/nodata"
    int connects = 0;
    int disconnects = 0;
    // Changes an item and tells DDE (DdePostAdvise).
    void change(const std::string& item, const std::string& text);

    // ---- As client ----
    HCONV connect(const std::string& service, const std::string& topic);
    // The answer's bytes (with any NUL), empty when none.
    std::string request(HCONV conv, const std::string& item, UINT format = CF_TEXT);
    bool advise(HCONV conv, const std::string& item, UINT format = CF_TEXT);
    bool poke(HCONV conv, const std::string& item, const std::string& bytes);
    bool execute(HCONV conv, const std::string& command);
    std::vector<std::string> advised;  // data of each XTYP_ADVDATA received

private:
    static HDDEDATA CALLBACK callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                      ULONG_PTR data1, ULONG_PTR data2);
    HDDEDATA handle(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data);
    std::string text_of(HSZ hsz) const;

    DWORD instance_ = 0;
    HSZ service_ = nullptr;
    std::string topic_;
    std::vector<HSZ> kept_;
};

}  // namespace ost_test

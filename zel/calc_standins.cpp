// Stand-ins for services of other modules; see calc_standins.h.
#include "zel/calc_standins.h"

#include <cstring>

#include "screens/amount.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_amount.h"
#include "zel/calcref.h"
#include "zel/calcvalue.h"

namespace {

constexpr int kMsgModuleNotFound = 32850;

struct PropErrorMessage {
    int code;
    int message;
};

// The message each property error stands for.
constexpr PropErrorMessage kPropErrorMessages[] = {
    {-1, 33082},   {-2, 32769},   {-3, 33083},   {-4, 33084},   {-5, 33085},   {-6, 33086},
    {-7, 33087},   {-8, 33088},   {-9, 33089},   {-10, 33090},  {-11, 33091},  {-12, 0},
    {-13, 33092},  {-100, 33093}, {-101, 33094}, {-102, 33095}, {-103, 33096}, {-104, 33097},
    {-105, 33100}, {-106, 0},     {-107, 33149}, {-108, 33150}, {-109, 33082},
};
constexpr int kPropErrorOther = 33082;

}  // namespace

void rt_resetcrt() {}

int zel_call_with_values(const char*, CalcValue* arguments, int count, CalcValue* result, int) {
    for (int i = 0; i < count; ++i) calc_value_free(&arguments[i]);
    calc_value_set_integer(result, kMsgModuleNotFound);
    return -1;
}

int zel_call_by_kind(int, const InstalledFunction*, intptr_t, const void*) { return -1; }

int zel_colon_expand(char** result, const char*, int, int, int, int) {
    *result = nullptr;
    return 0;
}

int pr_name_to_id(const char*) { return -1; }

int pr_error_msg(int code) {
    for (const PropErrorMessage& row : kPropErrorMessages) {
        if (row.code == code) return row.message;
    }
    return kPropErrorOther;
}

int sm_prop_error() { return 0; }

int pr_app_int_get(int) { return 0; }

int fld_ref_put_double(ItemRef* ref, double value, const char* format) {
    if (ref == nullptr) return -1;
    unsigned char edit[AMT_EDIT_SIZE];
    const unsigned char* item = calc_item_attribute(ref, CALC_ATTR_AMOUNT_EDIT);
    if (item != nullptr) calc_amount_edit_data(item, edit);
    bool left_justify = (ref->protect & PROT_RTJUST) == 0;
    char text[AMT_WORK_SIZE];
    int fit = amt_double_for_field(value, format, PLACES_VARIABLE, 0, item != nullptr ? edit : nullptr,
                                   ref->length, left_justify, text, sizeof text);
    if (fit == AMT_DOUBLE_NO_FIT) return AMT_DOUBLE_NO_FIT;
    return fld_ref_put(ref, text);
}

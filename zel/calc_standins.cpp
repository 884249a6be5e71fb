// Stand-ins for services of other modules; see calc_standins.h.
#include "zel/calc_standins.h"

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

int pr_name_to_id(const char*) { return -1; }

int pr_error_msg(int code) {
    for (const PropErrorMessage& row : kPropErrorMessages) {
        if (row.code == code) return row.message;
    }
    return kPropErrorOther;
}

int sm_prop_error() { return 0; }

int pr_app_int_get(int) { return 0; }

/*
 * Gives each thread its own service pointer, null until assigned.
 */
#include "service/current_service.h"

thread_local AService* tl_poService = nullptr;

AService* GetService() {
    return tl_poService;
}

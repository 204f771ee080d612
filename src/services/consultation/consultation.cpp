#include "services/consultation/consultation.h"

namespace helvo {

std::unique_lock<std::mutex> ConsultationService::lock_consultations(ConsultationStore*& store) {
    std::unique_lock lock(mutex_);
    store = &store_;
    return lock;
}

bool ConsultationService::is_busy() {
    {
        ConsultationStore* store = nullptr;
        auto lock = lock_consultations(store);
        if (store->poll) return true;
    }
    return night_duty.load();
}

}  // namespace helvo

/*
 * Decides when a rating may be asked from two stored integers, and leaves the dialog to the
 * subclass.
 */
#include "game/story/StoreReview.hpp"

#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Settings.hpp"

namespace vb {

bool StoreReview::mayRequestNow() const {
    const KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return false;
    // With the defaults of 0, one counted session gives 1 > 1, which is false; from the second
    // session on the answer can be true.
    return kv->getInt(kRequestedKey, 0) != 1 && kv->getInt(kSessionsKey, 0) > 1;
}

void StoreReview::requestReview(std::function<void(Answer)> answered) {
    // Asked once per installation, whatever the answer.
    turnOff();
    // The key is stored before the dialog opens, so quitting while it is up still counts as asked.
    showDialog(std::move(answered));
}

void StoreReview::turnOff() {
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->setInt(kRequestedKey, 1);
}

void StoreReview::countSession() {
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->setInt(kSessionsKey, kv->getInt(kSessionsKey, 0) + 1);
}

std::string StoreReview::reviewUrl() {
    const Settings& s = Settings::current();
    std::string url = s.storeUrlIos();
    // Adds the slash only where it is missing, so the setting may end with or without one.
    if (!url.empty() && url.back() != '/') url += '/';
    return url + s.storeAppId() + "?action=write-review";
}

std::string StoreReview::feedbackUrl() {
    return "mailto:" + Settings::current().supportMail();
}

const char* StoreReview::answerName(Answer a) {
    switch (a) {
    case Answer::Refuse: return "refuse";
    case Answer::Postpone: return "postpone";
    case Answer::Feedback: return "feedback";
    case Answer::Rate: return "rate";
    }
    return "?";
}

} // namespace vb

/*
 * Carries out a single piece of work on the node, such as showing, hiding or removing it or
 * calling a function, and finishes in the same step. The step's time is left untouched, so a
 * surrounding Sequence hands all of it to the next part. A done flag stops the work from running
 * twice until the action is started again.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/core/Node.h"
#include "engine/host/Log.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // Clearing the flag lets Repeat and RepeatForever run the work again.
    m_done = false;
}

bool ActionInstant::step(double& /*dt*/) {
    if (m_done) return true;
    // Done before the work, so that work which stops this action finds it finished.
    m_done = true;
    execute(m_target);
    return true;
}

void Show::execute(Node* target) {
    if (target == nullptr) {
        log("actions: Show has no node");
        return;
    }
    target->setVisible(true);
}

std::unique_ptr<Action> Show::clone() const {
    return std::make_unique<Show>();
}

void Hide::execute(Node* target) {
    if (target == nullptr) {
        log("actions: Hide has no node");
        return;
    }
    target->setVisible(false);
}

std::unique_ptr<Action> Hide::clone() const {
    return std::make_unique<Hide>();
}

void ToggleVisibility::execute(Node* target) {
    if (target == nullptr) {
        log("actions: ToggleVisibility has no node");
        return;
    }
    // Reads the state when it runs, not when the action started, so two toggles in a row cancel
    // out.
    target->setVisible(!target->isVisible());
}

std::unique_ptr<Action> ToggleVisibility::clone() const {
    return std::make_unique<ToggleVisibility>();
}

void RemoveSelf::execute(Node* target) {
    if (target == nullptr) {
        log("actions: RemoveSelf has no node");
        return;
    }
    if (target->getParent() == nullptr) {
        log("actions: RemoveSelf on a node without a parent does nothing");
        return;
    }
    // Parts placed after this one in a Sequence do not run once the node reports itself detached.
    target->removeFromParent();
}

std::unique_ptr<Action> RemoveSelf::clone() const {
    return std::make_unique<RemoveSelf>();
}

CallFunc::CallFunc(std::function<void()> fn) : m_fn(std::move(fn)) {
    if (!m_fn) log("actions: CallFunc made with an empty function; it does nothing");
}

void CallFunc::execute(Node* /*target*/) {
    if (!m_fn) return;
    // A local copy keeps the closure alive even if the call ends up destroying this action.
    const std::function<void()> fn = m_fn;
    fn();
}

std::unique_ptr<Action> CallFunc::clone() const {
    // The function object is copied, but whatever it captured by pointer or reference is shared
    // with the original.
    return std::make_unique<CallFunc>(m_fn);
}

}  // namespace engine

/*
 * Lets forms read the time and date through an interface, so that tests can set both.
 */
#pragma once

#include <QDate>
#include <QTime>

namespace tarnwick {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QTime timeOfDay() const = 0;
    virtual QDate today() const = 0;
};

} // namespace tarnwick

// wedding-salon-window: the window run of wedding-salon, which starts it with the same arguments. It links the
// window and sound libraries; it takes headless runs too (as wedding-salon does), and falls back to them where no
// window can be opened.
#include "Runner.h"

int main(int argc, char** argv) {
    return desktop::runGame(argc, argv, desktop::runWindowed);
}

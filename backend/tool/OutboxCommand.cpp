/*
 * Prints the mail held in the outbox to standard output, read as the admin; a failed read goes to
 * standard error and gives exit code 1.
 */
#include "tool/OutboxCommand.h"

#include <iostream>

namespace Tool {

int RunOutbox(Core::BackendCore& core) {
    Core::Result<std::vector<Core::Mail>> mails = core.Outbox(Core::Identity::Admin());
    if (!mails.Ok()) {
        std::cerr << "mealvillaged: " << mails.error << "\n";
        return 1;
    }
    for (const Core::Mail& mail : mails.value) {
        std::cout << "#" << mail.id << " at " << mail.time << "\nTo: " << mail.to << "\nSubject: " << mail.subject
                  << "\n\n"
                  << mail.body << "\n";
    }
    return 0;
}

}  // namespace Tool

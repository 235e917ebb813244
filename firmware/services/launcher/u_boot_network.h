// Mends U-Boot's virtio network card on QEMU. U-Boot refills the receive queue without telling the device, so a card
// that has once run out of buffers, as in any bulk transfer, would never receive again.
#pragma once

// Does nothing on another machine, or without a card.
void RepairUBootNetworkCard();

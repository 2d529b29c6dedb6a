/* Product information: the running product's model number and product ids by name. */
#ifndef VOREX_PLATFORM_PRODUCT_H
#define VOREX_PLATFORM_PRODUCT_H

#include <stddef.h>
#include <stdint.h>

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One product. Texts are static (built-in table) or copies owned by the service. */
typedef struct product_info {
    uint16_t id;          /* product id, also the model number of the product; below 272 */
    const char *name;     /* short name, e.g. "vx480" */
    const char *desc;     /* description, e.g. "VX480 aggregation router" */
} product_info_t;

/* Model number of the running product; stable for the life of the process
   unless a program changes it with product_info_set_model. */
VOREX_API uint32_t product_model_or_base_model(void);

/* The product whose name or description equals the text exactly, or null.
   The record belongs to the service; callers neither keep nor release it. */
VOREX_API const product_info_t *product_info_by_name_or_desc(const char *name);

/* Controls of the stand-in. */
VOREX_API void product_info_set_model(uint32_t model);
/* Replaces the product table by a copy of rows[0..n); n 0 restores the built-in table. */
VOREX_API void product_info_set_table(const product_info_t *rows, size_t n);
/* Row i of the table in force, or null past its end (for listing products). */
VOREX_API const product_info_t *product_info_at(size_t i);

#ifdef __cplusplus
}
#endif

#endif

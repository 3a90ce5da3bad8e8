# Generates n addresses, one a line: awk -v n=500000 -f addresses.awk
# A mix of the addresses people clean: shop and search pages with empty
# filters, array keys literal and escaped (f%5Bsize%5D, as browsers send
# them), tracking arguments, image services, short ones, a long analytics
# address, and a few without a result (no query, or a flag in New Mode).
BEGIN {
    for (i = 0; i < n; i++) {
        k = (i * 7919) % 100
        if (k < 20)
            printf "https://shop.example.com/item/%d?id=%d&sort=&q=red%%20shoes&page=&f[size]=%d&ref=mail\n", i, i * 7, i % 50
        else if (k < 35)
            printf "https://shop.example.com/list?cat=%d&f%%5Bsize%%5D=%d&f%%5Bcolor%%5D=red&f%%5Bbrand%%5D=&sort=&page=%d\n", i % 40, i % 50, i % 7
        else if (k < 55)
            printf "https://news.example.org/2024/05/%d/a-story-about-things?utm_source=newsletter&utm_medium=email&utm_campaign=&fbclid=&id=%d\n", i, i
        else if (k < 70)
            printf "https://www.example.com/search?q=cheap+flights+%d&lang=en&page=%d&sid=\n", i, i % 9
        else if (k < 82)
            printf "https://cdn.example.net/img/%d.jpg?w=640&h=&fit=crop&auto=format%%2Ccompress\n", i
        else if (k < 92)
            printf "https://example.com/p?a=%d\n", i
        else if (k < 95)
            printf "https://tracker.example.com/collect?v=1&tid=UA-%d-1&cid=%d&t=pageview&dl=https%%3A%%2F%%2Fexample.com%%2Fpage%%3Fx%%3D1&dt=&dr=&sr=1920x1080&vp=&je=0&fl=&ul=en-us&de=UTF-8&ec=&ea=&el=&ev=&cd1=&cd2=%d\n", i, i * 13, i
        else if (k < 98)
            printf "https://example.com/about/team/%d\n", i
        else
            printf "https://example.com/login?next=%%2Fhome%%2F%d&remember\n", i
    }
}
